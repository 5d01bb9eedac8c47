#!/usr/bin/env bash
# Measures countertest against a bare Qt Widgets window with two timers (bench/resources), both
# from the same Release build, under Xvfb (and, for comparison, the bare window with one line of
# text): the time from start to the window mapped, the resident
# memory once it is up, and the CPU it uses while idle (countertest with Update on, on the
# simulated card). Prints each figure and the ratio to the bare window; BARE=0 leaves this out.
# Then, unless TREND_SECONDS is 0, the cost of the trend, side by side: on each axis of
# TREND_RATES (counts a second; "sim" is the simulated card's own, 250), the program without the
# trend and with it open at each span of TREND_SPANS, all running at once, each a copy of its
# own on a display of its own with Update on, so that the load of the machine falls on all
# alike. After TREND_SECONDS (default 320, so that the longest span's samples are there), the
# CPU each takes over TREND_ROUNDS periods of TREND_IDLE_SECONDS, as the median and the range of
# the periods, the trend's own share (with it less without it, period by period) and the
# resident memory.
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
trend_spans=${TREND_SPANS:-10 30 60 300}
trend_rates=${TREND_RATES:-sim 20000}
trend_rounds=${TREND_ROUNDS:-3}
trend_idle_seconds=${TREND_IDLE_SECONDS:-20}
bare=${BARE:-1}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (tools/install-deps.sh)"; exit 1; }
done
if [ ! -x "$build/countertest" ] || [ ! -f "$build/libcountertest-trend.so" ] ||
  { [ "$bare" = 1 ] && [ ! -x "$build/bench/resources/bare_window" ]; }; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target countertest countertest-trend bare_window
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
[ "$bare" = 1 ] || programs=()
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

if [ "$bare" = 1 ]; then
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
echo "Measured under Xvfb, $runs starts each (median), idle CPU over ${idle_seconds} s:"
echo
echo "| | bare Qt window | the same with a line of text | countertest | ratio to the bare window | aim |"
echo "|---|---|---|---|---|---|"
echo "| start to window mapped | ${start[bare]} ms | ${start[text]} ms | ${start[countertest]} ms | $(ratio "${start[countertest]}" "${start[bare]}") | 1.2 |"
echo "| resident memory | ${rss[bare]} KiB | ${rss[text]} KiB | ${rss[countertest]} KiB | $(ratio "${rss[countertest]}" "${rss[bare]}") | 1.1 |"
echo "| CPU while idle (Update on) | ${cpu[bare]} % | ${cpu[text]} % | ${cpu[countertest]} % | | below 0.5 % |"
fi

# The trend, side by side with the program without it. Each copy is started on a display of its
# own with Update on; with a span, its trend is opened with Ctrl+T.
declare -A case_pid case_rss
cases=()
start_case() {
  local rate=$1 span=$2 copy="$dir/case-$1-$2" window
  mkdir "$copy"
  cp "$build/countertest" "$build/libzelkdrv.so" "$trend_plugin" "$copy/"
  [ "$span" = 0 ] || printf '[Trend]\r\nSpan=%s\r\n' "$span" >"$copy/countertest.ini"
  rm -f "$dir/display" # else the display read may be the last one's
  start_xvfb
  if [ "$rate" = sim ]; then
    "$copy/countertest" >>"$copy/log" 2>&1 &
  else
    ZELKDRV_RATE=$rate "$copy/countertest" >>"$copy/log" 2>&1 &
  fi
  case_pid[$rate-$span]=$!
  pids+=($!)
  cases+=("$rate-$span")
  window=$(window_named "Input/Output") || { echo "countertest showed no window:" >&2; cat "$copy/log" >&2; exit 1; }
  xdotool mousemove --window "$window" 308 96 click 1 # Update on
  if [ "$span" != 0 ]; then
    xdotool windowfocus --sync "$window" key ctrl+t
    window_named "Trend of counter 1" >/dev/null || { echo "the trend did not open" >&2; exit 1; }
  fi
}

[ "$trend_seconds" -gt 0 ] || exit 0
[ -f "$trend_plugin" ] || { echo "The trend is not measured: $trend_plugin is missing."; exit 0; }
for rate in $trend_rates; do
  for span in 0 $trend_spans; do start_case "$rate" "$span"; done
done
sleep "$trend_seconds"
for c in "${cases[@]}"; do
  case_rss[$c]=$(awk '/^VmRSS/ {print $2}' "/proc/${case_pid[$c]}/status")
done
# Each period, every copy's ticks at its start and its end, read one after the other.
declare -A ticks
for round in $(seq "$trend_rounds"); do
  for c in "${cases[@]}"; do ticks[$c-$round-0]=$(cpu_ticks "${case_pid[$c]}"); done
  sleep "$trend_idle_seconds"
  for c in "${cases[@]}"; do ticks[$c-$round-1]=$(cpu_ticks "${case_pid[$c]}"); done
done
percent() { awk -v t="$1" -v hz="$clock_ticks" -v s="$trend_idle_seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}'; }
# The median of the periods' figures, and their range.
summary() {
  local values
  values=$(tr ' ' '\n' <<<"$*" | sort -g)
  printf '%s (%s to %s)' "$(median <<<"$values")" "$(head -1 <<<"$values")" "$(tail -1 <<<"$values")"
}
echo
echo "The trend side by side with the program without it, CPU in % of a core over $trend_rounds periods of"
echo "${trend_idle_seconds} s after ${trend_seconds} s, median (range); Update on, samples at 20 Hz:"
echo
echo "| axis | span | without the trend | with the trend open | the trend's own | resident memory with it | aim |"
echo "|---|---|---|---|---|---|---|"
for rate in $trend_rates; do
  for span in $trend_spans; do
    without=() with=() own=()
    for round in $(seq "$trend_rounds"); do
      a=$((ticks[$rate-0-$round-1] - ticks[$rate-0-$round-0]))
      b=$((ticks[$rate-$span-$round-1] - ticks[$rate-$span-$round-0]))
      without+=("$(percent "$a")")
      with+=("$(percent "$b")")
      own+=("$(percent $((b - a)))")
    done
    axis=$([ "$rate" = sim ] && echo "simulated (250/s)" || echo "$rate/s")
    echo "| $axis | $span s | $(summary "${without[@]}") % | $(summary "${with[@]}") % | $(summary "${own[@]}") % | ${case_rss[$rate-$span]} KiB | below 1 % |"
  done
done
