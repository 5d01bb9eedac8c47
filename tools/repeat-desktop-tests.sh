#!/usr/bin/env bash
# Runs the tests that start the program beside real clients (CTest's label "desktop": an X server
# with a window manager, weston, Orca and the accessibility bus, the kernel in QEMU) again and
# again in each build folder given, with every core kept busy by another job when asked, and
# prints how often each test passed and whether a run left any process behind. A test that fails
# now and then is a broken test: this is how to find one before a user does.
# Usage: tools/repeat-desktop-tests.sh [-n RUNS] [-j JOBS] [--load] [BUILD_FOLDER...]
#   RUNS: 5 unless given; JOBS: ctest's parallel jobs, the number of cores unless given;
#   --load: stress-ng keeps every core busy meanwhile (--cpu 0); BUILD_FOLDER: build-ci unless
#   given. The output of each failed run is kept in a folder the summary names.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5 jobs=$(nproc) load="" builds=()
while [ $# -gt 0 ]; do
  case $1 in
  -n)
    runs=$2
    shift
    ;;
  -j)
    jobs=$2
    shift
    ;;
  --load) load=1 ;;
  -h | --help)
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
    exit 0
    ;;
  *) builds+=("$1") ;;
  esac
  shift
done
[ ${#builds[@]} -gt 0 ] || builds=(build-ci)
for b in "${builds[@]}"; do
  [ -f "$b/CTestTestfile.cmake" ] || {
    echo "$b is no build folder (./build-and-test.sh makes build-ci and build-san)" >&2
    exit 2
  }
done

. tools/sanitizer-env.sh
out=$(mktemp -d "${TMPDIR:-/tmp}/desktop-runs.XXXXXX")
stress=""
finish() { [ -n "$stress" ] && kill "$stress" 2>/dev/null && wait "$stress" 2>/dev/null || true; }
trap finish EXIT
if [ -n "$load" ]; then
  command -v stress-ng >/dev/null || {
    echo "stress-ng is not installed (tools/install-deps.sh installs it)" >&2
    exit 2
  }
  stress-ng --cpu 0 --quiet &
  stress=$!
fi

# The processes a run left behind: those that still carry the run's mark in their environment,
# which every process a test starts inherits.
left_by() {
  grep -lasF "COUNTERTEST_DESKTOP_RUN=$1" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|/proc/\([0-9]*\)/environ|\1|' | while read -r pid; do
    [ "$pid" != "$$" ] && echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done || true
}

declare -A passed names
left=0
for b in "${builds[@]}"; do
  for run in $(seq "$runs"); do
    log=$out/$(basename "$b")-run$run.log
    mark=$out/$(basename "$b")-$run
    COUNTERTEST_DESKTOP_RUN=$mark ctest --test-dir "$b" -L desktop -j "$jobs" \
      --output-on-failure >"$log" 2>&1 || true
    while read -r name result; do
      key="$name|$b"
      passed[$key]=$((${passed[$key]:-0} + (result == 1)))
      names[$name]=1
    done < <(awk '/Test +#[0-9]+: / { sub(/.*Test +#[0-9]+: /, ""); print $1, ($0 ~ /[.] +Passed +[0-9.]+ sec/) }' "$log")
    stray=$(left_by "$mark")
    if [ -n "$stray" ]; then
      left=1
      echo "run $run in $b left behind: $(echo "$stray" | tr '\n' ' ')"
    fi
    grep -q '100% tests passed' "$log" && rm -f "$log"
    echo "run $run of $runs in $b: $(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" 2>/dev/null || echo "all passed")"
  done
done

printf '\n%-34s' "passes in $runs runs${load:+, every core busy}"
for b in "${builds[@]}"; do printf ' %12s' "$(basename "$b")"; done
printf '\n'
for name in $(printf '%s\n' "${!names[@]}" | sort); do
  printf '%-34s' "$name"
  for b in "${builds[@]}"; do printf ' %12s' "${passed[$name|$b]:-0}/$runs"; done
  printf '\n'
done
[ "$left" = 0 ] && echo "no run left a process behind"
if ls "$out"/*.log >/dev/null 2>&1; then
  echo "the output of the runs that failed: $out"
  exit 1
fi
rmdir "$out"
