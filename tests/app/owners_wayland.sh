#!/usr/bin/env bash
# On a Wayland desktop (weston, its X11 backend inside Xvfb so that xdotool reaches its clients),
# the error box of a failed export belongs to the window that saved: its xdg_toplevel.set_parent
# (read from WAYLAND_DEBUG) names the log's window, then the trend's, never the main window, and
# the compositor places it there. The path is typed into the file dialog at 150 ms a key.
# Usage: owners_wayland.sh PROGRAM DRIVER_LIBRARY TREND_PLUGIN
set -euo pipefail
export LC_ALL=C.UTF-8
program=$1 library=$2 trend=$3

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
# shellcheck source=../../tools/weston-session.sh
. "$(dirname "$0")/../../tools/weston-session.sh"
skip_without Xvfb weston weston-debug xdotool

fail() {
  echo "FAIL: $*"
  grep -vE '^\[|^ *(->|<-)' "$dir/countertest.log" 2>/dev/null | tail -60 || true
  echo "--- weston.log"
  tail -20 "$dir/weston.log"
  exit 1
}

start_weston countertest-owners

app_dir=$dir/app
mkdir "$app_dir"
cp "$program" "$app_dir/countertest"
cp "$library" "$app_dir/libzelkdrv.so"
cp "$trend" "$app_dir/"

no_box() { ! place countertest; }

# In a run of the program of its own, saves from the window titled $2, opened by the key $1 on
# the main window, to $3 where the write fails: the box that says so must be a dialog of that
# window.
box_over() {
  start_on_weston "$app_dir"
  local l t box window main
  read -r l t _ _ < <(place "Input/Output")
  click_at $((l + 100)) $((t + 130))
  await "the main window to have the keyboard" keyboard_on "Input/Output"
  xdotool key "$1"
  await "the window $2 to have the keyboard" keyboard_on "$2"
  xdotool key alt+s
  await "the file dialog to have the keyboard" keyboard_on "Save as CSV"
  xdotool key ctrl+a
  xdotool type --delay 150 "$3"
  xdotool key Return
  await "the error box" place countertest
  box=$(toplevel countertest) window=$(toplevel "$2") main=$(toplevel "Input/Output")
  [ -n "$window" ] && [ "$(parent_of "$box")" = "$window" ] ||
    fail "the error box (xdg_toplevel@$box) of a failed save from $2 (xdg_toplevel@$window) has the parent xdg_toplevel@$(parent_of "$box") (the main window is xdg_toplevel@$main)"
  await "the error box to have the keyboard" keyboard_on countertest
  xdotool key Return
  await "the error box to close" no_box
  kill -TERM "$app"
  wait "$app" || fail "the program ended with status $?"
  echo "the error box of a failed save from $2 is a dialog of that window"
}

box_over ctrl+j "Jumps of the raw count" /sys/jumps.csv
box_over ctrl+t "Trend of counter 1" /sys/trend.csv
echo "PASS"
