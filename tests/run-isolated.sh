#!/bin/sh
# Runs one test with a counter device tree of its own (ZELKDRV_SYSFS_ROOT: an empty folder, which
# the test may fill) and configuration folders of its own (XDG_CONFIG_HOME, XDG_CONFIG_DIRS), so
# that no test drives this machine's counter devices or reads its user's settings. All are
# removed afterwards. Every test runs through it; tests/isolation_check.py fails the suite where
# one does not.
# Usage: run-isolated.sh COMMAND [ARGUMENT...]
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/countertest-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$dir/sys" "$dir/config" "$dir/xdg"
export ZELKDRV_SYSFS_ROOT="$dir/sys" XDG_CONFIG_HOME="$dir/config" XDG_CONFIG_DIRS="$dir/xdg"
status=0
"$@" || status=$?
exit "$status"
