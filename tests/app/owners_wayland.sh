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
skip_without Xvfb weston weston-debug xdotool

fail() {
  echo "FAIL: $*"
  grep -vE '^\[|^ *(->|<-)' "$dir/countertest.log" 2>/dev/null | tail -60 || true
  echo "--- weston.log"
  tail -20 "$dir/weston.log"
  exit 1
}

start_xvfb 1280x1024
export XDG_RUNTIME_DIR=$dir/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=countertest-owners
weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
  --width=1024 --height=768 --debug >"$dir/weston.log" 2>&1 &
pids+=($!)
await "weston" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"

app_dir=$dir/app
mkdir "$app_dir"
cp "$program" "$app_dir/countertest"
cp "$library" "$app_dir/libzelkdrv.so"
cp "$trend" "$app_dir/"

# The windows of the program as weston stacks them: "left top right bottom title".
windows() {
  weston-debug scene-graph 2>/dev/null | sed -n "/top-level window '.*' of countertest/{
    s/.*top-level window '\(.*\)' of countertest.*/\1/;h;n
    s/.*position: (\([-0-9]*\), \([-0-9]*\)) -> (\([-0-9]*\), \([-0-9]*\)).*/\1 \2 \3 \4/;G;s/\n/ /;p}"
}
place() { windows | awk -v t="$1" '{ w = $5; for (i = 6; i <= NF; i++) w = w " " $i } w == t { print $1, $2, $3, $4; f = 1; exit } END { exit !f }'; }
# What the program's WAYLAND_DEBUG output says: how many lines match $1, and whether more than $2.
log=$dir/countertest.log
seen() { grep -cE "$1" "$log" || true; }
more() { [ "$(seen "$1")" -gt "$2" ]; }
enter='wl_pointer@[0-9]+\.enter\('
release='wl_pointer@[0-9]+\.button\([0-9]+, [0-9]+, 272, 0\)'
# A click at $1 $2 as weston and the program see it: the pointer out of weston's window (1024x768
# at the top left of the X screen) and back in, as weston's X11 backend follows it only then, the
# program's own wl_pointer.enter, then the button's release.
click_at() {
  local before
  before=$(seen "$enter")
  xdotool mousemove 1270 1010
  xdotool mousemove "$1" "$2"
  await "the program's wl_pointer.enter at $1,$2" more "$enter" "$before"
  before=$(seen "$release")
  xdotool click 1
  await "the program's wl_pointer.button release at $1,$2" more "$release" "$before"
}
# The program's toplevel that last took the title $1, what it is tied to, and its wl_surface.
toplevel() { sed -n "s|.*xdg_toplevel@\([0-9]*\)\.set_title(\"$1\").*|\1|p" "$log" | tail -1; }
parent_of() { sed -n "s/.*xdg_toplevel@$1\.set_parent(xdg_toplevel@\([0-9]*\)).*/\1/p" "$log" | tail -1; }
surface_of() {
  local xdg
  xdg=$(sed -n "s/.*xdg_surface@\([0-9]*\)\.get_toplevel(new id xdg_toplevel@$(toplevel "$1")).*/\1/p" "$log" | tail -1)
  sed -n "s/.*get_xdg_surface(new id xdg_surface@$xdg, wl_surface@\([0-9]*\)).*/\1/p" "$log" | tail -1
}
# Whether the window titled $1 has the keyboard: the program's last wl_keyboard event is an
# enter of its surface.
keyboard_on() {
  local surface focus
  surface=$(surface_of "$1")
  focus=$(grep -oE 'wl_keyboard@[0-9]+\.(enter\([0-9]+, wl_surface@[0-9]+|leave)' "$log" | tail -1)
  [ -n "$surface" ] && [ "${focus##*wl_surface@}" = "$surface" ]
}
no_box() { ! place countertest; }

# In a run of the program of its own, saves from the window titled $2, opened by the key $1 on
# the main window, to $3 where the write fails: the box that says so must be a dialog of that
# window.
box_over() {
  (cd "$app_dir" && exec env -u DISPLAY WAYLAND_DEBUG=1 ZELKDRV_DEVICE=sim ./countertest \
    >"$log" 2>&1) &
  app=$!
  pids+=("$app")
  await "the main window" place "Input/Output"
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
