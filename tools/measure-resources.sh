#!/usr/bin/env bash
# Measures countertest against a bare Qt Widgets window with two timers (bench/resources), both
# from the same Release build, under Xvfb (and, for comparison, the bare window with one line of
# text): the time from start to the window mapped, the resident
# memory once it is up, and the CPU it uses while idle (countertest with Update on, on the
# simulated card). Prints each figure and the ratio to the bare window. Then, unless
# TREND_SECONDS is 0, the cost of the trend open at the span TREND_SPAN (default 300, the
# longest): countertest with the trend open for TREND_SECONDS (default 320, so that the span's
# samples are there), then its memory and its CPU over IDLE_SECONDS.
# Usage: tools/measure-resources.sh [BUILD_DIR] (default build-rel, built when missing)
set -euo pipefail
# The expectations are written with the C locale's number texts.
export LC_ALL=C.UTF-8
export ZELKDRV_DEVICE=sim # the simulated card, whatever counter device this machine has
cd "$(dirname "$0")/.."
build=${1:-build-rel}
runs=${RUNS:-7}
idle_seconds=${IDLE_SECONDS:-10}
trend_seconds=${TREND_SECONDS:-320}
trend_span=${TREND_SPAN:-300}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (tools/install-deps.sh)"; exit 1; }
done
if [ ! -x "$build/countertest" ] || [ ! -x "$build/bench/resources/bare_window" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target countertest bare_window
fi
trend_plugin="$build/libcountertest-trend.so"

# shellcheck source=xsession.sh
. tools/xsession.sh
start_xvfb

# A portable copy of the program, so that its INI file stays in the temporary folder.
cp "$build/countertest" "$build/libzelkdrv.so" "$dir/"
[ -f "$trend_plugin" ] && cp "$trend_plugin" "$dir/"
programs=(bare text countertest)
declare -A command=([bare]="$build/bench/resources/bare_window"
  [text]="$build/bench/resources/bare_window --text" [countertest]="$dir/countertest")
declare -A title=([bare]="Bare window" [text]="Bare window" [countertest]="Input/Output")

clock_ticks=$(getconf CLK_TCK)
now_ms() { date +%s%3N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts a program and prints its pid once its window is mapped; the start-up time in ms goes
# to the file "started".
launch() {
  local name=$1 t0 pid
  t0=$(now_ms)
  # shellcheck disable=SC2086
  ${command[$name]} >>"$dir/$name.log" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^${title[$name]}\$" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || {
      echo "$name ended before its window showed:" >&2
      cat "$dir/$name.log" >&2
      exit 1
    }
    (($(now_ms) - t0 < 20000)) || { echo "$name showed no window in 20 s" >&2; exit 1; }
    sleep 0.005
  done
  echo $(($(now_ms) - t0)) >"$dir/started"
  echo "$pid"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# Xvfb stops taking clients after some thousands of connections (the polls for the window
# count), so each program is measured on a display of its own.
fresh_display() {
  kill "${pids[0]}" 2>/dev/null || true
  wait "${pids[0]}" 2>/dev/null || true
  rm -f "$dir/display"
  pids=()
  start_xvfb
}

declare -A start rss cpu
for name in "${programs[@]}"; do
  fresh_display
  : >"$dir/times"
  for _ in $(seq "$runs"); do
    pid=$(launch "$name")
    cat "$dir/started" >>"$dir/times"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  start[$name]=$(median <"$dir/times")

  pid=$(launch "$name")
  pids+=("$pid")
  if [ "$name" = countertest ]; then
    window=$(xdotool search --onlyvisible --name '^Input/Output$' | head -1)
    xdotool mousemove --window "$window" 308 96 click 1 # Update on
  fi
  sleep 2
  rss[$name]=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  before=$(cpu_ticks "$pid")
  sleep "$idle_seconds"
  after=$(cpu_ticks "$pid")
  cpu[$name]=$(awk -v t=$((after - before)) -v hz="$clock_ticks" -v s="$idle_seconds" \
    'BEGIN {printf "%.2f", 100 * t / hz / s}')
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
echo "Measured under Xvfb, $runs starts each (median), idle CPU over ${idle_seconds} s:"
echo
echo "| | bare Qt window | the same with a line of text | countertest | ratio to the bare window | aim |"
echo "|---|---|---|---|---|---|"
echo "| start to window mapped | ${start[bare]} ms | ${start[text]} ms | ${start[countertest]} ms | $(ratio "${start[countertest]}" "${start[bare]}") | 1.2 |"
echo "| resident memory | ${rss[bare]} KiB | ${rss[text]} KiB | ${rss[countertest]} KiB | $(ratio "${rss[countertest]}" "${rss[bare]}") | 1.1 |"
echo "| CPU while idle (Update on) | ${cpu[bare]} % | ${cpu[text]} % | ${cpu[countertest]} % | | below 0.5 % |"

# The trend open at its longest span, once its samples fill it.
[ "$trend_seconds" -gt 0 ] || exit 0
[ -f "$dir/$(basename "$trend_plugin")" ] || { echo "The trend is not measured: $trend_plugin is missing."; exit 0; }
fresh_display
printf '[Trend]\r\nSpan=%s\r\n' "$trend_span" >"$dir/countertest.ini"
pid=$(launch countertest)
pids+=("$pid")
window=$(xdotool search --onlyvisible --name '^Input/Output$' | head -1)
xdotool mousemove --window "$window" 308 96 click 1 # Update on
xdotool windowfocus --sync "$window" key ctrl+t
window_named "Trend of counter 1" >/dev/null || { echo "the trend did not open" >&2; exit 1; }
sleep "$trend_seconds"
trend_rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
before=$(cpu_ticks "$pid")
sleep "$idle_seconds"
after=$(cpu_ticks "$pid")
trend_cpu=$(awk -v t=$((after - before)) -v hz="$clock_ticks" -v s="$idle_seconds" \
  'BEGIN {printf "%.2f", 100 * t / hz / s}')
echo
echo "With the trend open over ${trend_span} s (samples at 20 Hz), after ${trend_seconds} s:"
echo "resident memory ${trend_rss} KiB, CPU ${trend_cpu} % of a core (aim: below 3 %)."
