#!/usr/bin/env python3
"""Fails when the modules of a source folder include each other in a circle.

A module is a file name without its extension, so x.h and x.cpp are one module; only includes
in double quotes that name a file of the same folder count. Prints each circle found.
Usage: check-include-cycles.py FOLDER
"""
import pathlib
import re
import sys

folder = pathlib.Path(sys.argv[1])
files = [p for p in folder.iterdir() if p.suffix in (".h", ".cpp")]
modules = {p.stem for p in files}
edges = {m: set() for m in modules}
for p in files:
    for name in re.findall(r'^\s*#\s*include\s+"([^"/]+)"', p.read_text(), re.M):
        target = pathlib.Path(name).stem
        if target in modules and target != p.stem:
            edges[p.stem].add(target)

circles = []
state = {}  # 1: on the current path, 2: done


def visit(m, path):
    state[m] = 1
    path.append(m)
    for n in sorted(edges[m]):
        if state.get(n) == 1:
            circles.append(path[path.index(n):] + [n])
        elif n not in state:
            visit(n, path)
    path.pop()
    state[m] = 2


for m in sorted(modules):
    if m not in state:
        visit(m, [])
for c in circles:
    print("include circle: " + " -> ".join(c))
sys.exit(1 if circles else 0)
