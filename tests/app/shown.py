#!/usr/bin/python3
"""Prints what the program's control of the given name shows, as a screen reader reads it: the
text of the first object of that name in the application "countertest" on the accessibility bus
whose address A11Y_ADDRESS gives (tools/xsession.sh, start_a11y). Exit status 1 when the program
or the control is not on the bus.

Usage: shown.py NAME
"""
import os
import sys


def main():
    os.environ["AT_SPI_BUS_ADDRESS"] = os.environ["A11Y_ADDRESS"]
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    todo = [a for a in apps if a is not None and a.name == "countertest"]
    while todo:
        node = todo.pop()
        try:
            if node.name == sys.argv[1] and "Text" in pyatspi.listInterfaces(node):
                print(node.queryText().getText(0, -1))
                return 0
            todo.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount))
                        if c is not None)
        except Exception:
            pass  # an object that went while it was read
    return 1


if __name__ == "__main__":
    sys.exit(main())
