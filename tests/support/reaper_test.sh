#!/usr/bin/env bash
# The reaper under a real CTest: a test that leaves processes forked away from it (one of them
# deaf to SIGTERM), and a test that CTest's timeout kills while such a process runs, leave
# nothing behind; the reaper exits as the command did, and passes SIGTERM on to it.
# Usage: reaper_test.sh REAPER CTEST
set -euo pipefail
reaper=$1 ctest=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Alive, and not a zombie waiting to be reaped.
alive() {
  local state
  state=$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# Each test writes the ids of the processes it leaves into $dir/pids/.
mkdir "$dir/project" "$dir/pids"
# Forks away a sleep, and a sleep deaf to SIGTERM (ignored stays ignored across exec); fails.
cat >"$dir/leave.sh" <<EOF
#!/bin/sh
(sleep 301 & echo \$! >$dir/pids/leaves1)
(sh -c 'trap "" TERM; echo \$\$ >$dir/pids/leaves2; exec sleep 302' &)
while [ ! -s $dir/pids/leaves2 ]; do sleep 0.01; done
exit 3
EOF
# Forks away a sleep, then hangs until CTest's timeout kills it.
cat >"$dir/hang.sh" <<EOF
#!/bin/sh
(sleep 303 & echo \$! >$dir/pids/hangs)
exec sleep 300
EOF
chmod +x "$dir/leave.sh" "$dir/hang.sh"
cat >"$dir/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(reaped NONE)
enable_testing()
add_test(NAME leaves COMMAND $reaper $dir/leave.sh)
add_test(NAME hangs COMMAND $reaper $dir/hang.sh)
set_tests_properties(hangs PROPERTIES TIMEOUT 3)
EOF
cmake -S "$dir/project" -B "$dir/build" >/dev/null
"$ctest" --test-dir "$dir/build" --output-on-failure >"$dir/ctest.log" 2>&1 || true
show() {
  cat "$dir/ctest.log"
  fail "$@"
}
for f in leaves1 leaves2 hangs; do
  [ -s "$dir/pids/$f" ] || show "the test did not write $f"
done
grep -q "leaves .*Failed" "$dir/ctest.log" || show "the reaper did not exit as its command did"
grep -q "hangs .*Timeout" "$dir/ctest.log" || show "the hanging test was not timed out"
grep -q "test-reaper: the test left 2 processes, ended now: sleep" "$dir/ctest.log" ||
  show "the reaper did not say what the test left"
# CTest's timeout kills the test's tree at once; what it killed may wait a moment to be reaped.
for f in leaves1 leaves2 hangs; do
  pid=$(cat "$dir/pids/$f")
  for _ in $(seq 50); do
    alive "$pid" || break
    sleep 0.1
  done
  if alive "$pid"; then
    kill -KILL "$pid"
    fail "the process $f ($pid) outlived its test"
  fi
done
echo "nothing outlived its test under CTest, also where the timeout killed it"

# An exit status, a signal, and SIGTERM sent to the reaper reaching the command.
status=0
"$reaper" sh -c 'exit 7' || status=$?
[ "$status" = 7 ] || fail "an exit status of 7 came back as $status"
status=0
"$reaper" sh -c 'kill -KILL $$' || status=$?
[ "$status" = 137 ] || fail "a command killed by SIGKILL came back as $status, not 137"
"$reaper" sh -c "trap 'echo got TERM >$dir/term; exit 5' TERM; echo >$dir/ready; while :; do sleep 0.05; done" &
watched=$!
for _ in $(seq 100); do
  [ -e "$dir/ready" ] && break
  sleep 0.05
done
kill -TERM "$watched"
status=0
wait "$watched" || status=$?
[ "$status" = 5 ] && [ "$(cat "$dir/term" 2>/dev/null)" = "got TERM" ] ||
  fail "SIGTERM to the reaper did not reach the command (status $status)"
echo "the reaper exits as its command did, and passes SIGTERM on"
echo PASS
