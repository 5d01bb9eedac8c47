#!/usr/bin/env bash
# Starts a copy of the program beside a driver library that lacks EnableIO: the loader must
# refuse to start it, naming the function, before it runs anything or writes its INI file.
set -uo pipefail
program=$1 lacking=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/countertest"
cp "$lacking" "$dir/libzelkdrv.so"
# A program that did start would run until stopped.
QT_QPA_PLATFORM=offscreen timeout 20 "$dir/countertest" >"$dir/out" 2>"$dir/err"
status=$?
cat "$dir/err"
[ "$status" -ne 0 ] || { echo "FAIL: the program started (exit 0)"; exit 1; }
grep -q "EnableIO" "$dir/err" || { echo "FAIL: the message does not name EnableIO"; exit 1; }
[ ! -e "$dir/countertest.ini" ] || { echo "FAIL: the program ran far enough to write its INI"; exit 1; }
echo "refused as it should (exit $status)"
