#!/usr/bin/env python3
"""Fails the suite when a test would run without a counter device tree and configuration
folders of its own, that is not through run-isolated.sh: such a test may read this machine's
counter devices (and write their enable) or its user's settings. Only the kernel test is
excused: its guest has a /sys of its own. Every test, that one too, runs under the reaper, which
ends what the test leaves running. The check itself runs through run-isolated.sh, and fails too
when that does not give it the three variables and their empty folders.

Usage: isolation_check.py CTEST BUILD_FOLDER RUNNER REAPER
"""
import json
import os
import subprocess
import sys

EXCUSED = {"kernel_counter_device"}
VARIABLES = ("ZELKDRV_SYSFS_ROOT", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS")


def main():
    ctest, build, runner, reaper = sys.argv[1:]
    problems = []
    for name in VARIABLES:
        value = os.environ.get(name, "")
        if not value.startswith("/") or not os.path.isdir(value) or os.listdir(value):
            problems.append(f"this check runs with {name}={value!r}, not an empty folder")

    listing = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build],
                             capture_output=True, text=True, check=True).stdout
    tests = json.loads(listing)["tests"]
    if len(tests) < 2:
        problems.append(f"ctest lists {len(tests)} tests in {build}")
    for test in tests:
        command = test.get("command") or [""]
        wanted = [reaper] if test["name"] in EXCUSED else [runner, reaper]
        if command[:len(wanted)] != wanted:
            problems.append(f"{test['name']} runs {' '.join(command[:2])!r}, "
                            f"not {' '.join(wanted)}")

    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print(f"all {len(tests)} tests run under {reaper} through {runner}, "
          f"but {', '.join(sorted(EXCUSED))}, under the reaper alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
