#!/usr/bin/env bash
# The real program on a Wayland desktop: weston, with its X11 backend inside Xvfb so that xdotool
# reaches its clients. A Wayland client can neither set nor read its place: the stored place must
# come back as it was over starts and closes, the trend's too, while the size follows the window.
# The keypad and Clear's confirmation are tied to the main window (xdg_toplevel.set_parent, read
# from WAYLAND_DEBUG), and a click on the main window leaves the keypad above it.
# Every press waits for the program's own wl_pointer.enter and every key for its keyboard focus,
# both read from its WAYLAND_DEBUG output (tools/weston-session.sh says why).
# Usage: wayland.sh PROGRAM DRIVER_LIBRARY TREND_PLUGIN [SCREENSHOT_FOLDER]
set -euo pipefail
export LC_ALL=C.UTF-8
program=$1 library=$2 trend=$3 shots=${4:-}

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
# shellcheck source=../../tools/weston-session.sh
. "$(dirname "$0")/../../tools/weston-session.sh"
skip_without Xvfb weston weston-debug xdotool import

fail() {
  echo "FAIL: $*"
  [ -f "$ini" ] && { echo "--- countertest.ini"; tr -d '\r' <"$ini"; }
  grep -v '^\[' "$dir/countertest.log" 2>/dev/null | head -40 || true
  echo "--- weston.log"
  tail -20 "$dir/weston.log"
  exit 1
}

start_weston countertest-test

app_dir=$dir/app
mkdir "$app_dir"
cp "$program" "$app_dir/countertest"
cp "$library" "$app_dir/libzelkdrv.so"
cp "$trend" "$app_dir/"
ini=$app_dir/countertest.ini
ini_line() { tr -d '\r' <"$ini" | grep -E "^$1=" || true; }

start() { start_on_weston "$app_dir"; }
stop() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with status $?"
}

# 1. The stored place comes back as it was, over starts and closes, while the size changes.
printf '[Pos]\r\nFormCounterTest=300,200,640,260\r\nFormTrend=100,50,720,420\r\n' >"$ini"
start
[ "$(client_size "Input/Output")" = 640x260 ] || fail "the stored size was not applied: $(client_size "Input/Output")"
# Larger by the window's corner, as the operator would drag it: pressed on the corner, the
# program asks weston to resize it (xdg_toplevel.resize), and the window follows the pointer,
# 62 by 42 pixels further.
read -r l t r b < <(place "Input/Output")
point_at $((r - 2)) $((b - 2))
resizes=$(seen 'xdg_toplevel@[0-9]+\.resize\(')
xdotool mousedown 1
await "the program to ask weston to resize its window" more 'xdg_toplevel@[0-9]+\.resize\(' "$resizes"
xdotool mousemove $((r + 30)) $((b + 20))
xdotool mousemove $((r + 60)) $((b + 40))
xdotool mouseup 1
size=702x302
resized() { [ "$(client_size "Input/Output")" = "$size" ]; }
await "the window to be made larger, to $size (it is $(client_size "Input/Output"))" resized
stop
[ "$(ini_line FormCounterTest)" = "FormCounterTest=300,200,${size/x/,}" ] ||
  fail "closed at $size, the window's bounds were written as $(ini_line FormCounterTest)"
start
[ "$(client_size "Input/Output")" = "$size" ] || fail "the size did not come back"
# The trend keeps its place as well.
read -r l t _ _ < <(place "Input/Output")
click_at $((l + 60)) $((t + 60))
await "the main window to have the keyboard" keyboard_on "Input/Output"
xdotool key ctrl+t
await "the trend" place "Trend of counter 1"
[ "$(client_size "Trend of counter 1")" = 720x420 ] || fail "the trend's stored size was not applied"
[ -n "$shots" ] && { sleep 2; import -window root -crop 1024x768+0+0 "$shots/wayland-trend.png"; }
stop
[ "$(ini_line FormCounterTest)" = "FormCounterTest=300,200,${size/x/,}" ] ||
  fail "a second close changed the bounds to $(ini_line FormCounterTest)"
[ "$(ini_line FormTrend)" = "FormTrend=100,50,720,420" ] ||
  fail "the trend's bounds were written as $(ini_line FormTrend)"
echo "the stored places came back as they were: $(ini_line FormCounterTest), $(ini_line FormTrend)"

# 2. The keypad and the confirmation are tied to the main window, and stay above it.
: >"$dir/countertest.log"
start
read -r l t _ _ < <(place "Input/Output")
# Inside the window, below Qt's title bar of 30 pixels and left of 3.
click_main() { click_at $((l + 3 + $1)) $((t + 30 + $2)); }
click_main 405 14 # the Multiplier
await "the keypad" place Input
main=$(toplevel "Input/Output")
keypad=$(toplevel Input)
[ -n "$main" ] && [ "$(parent_of "$keypad")" = "$main" ] ||
  fail "the keypad (xdg_toplevel@$keypad) is not tied to the main window (xdg_toplevel@$main)"
[ -n "$shots" ] && import -window root -crop 1024x768+0+0 "$shots/wayland-keypad.png"
click_main 100 150 # on the main window, beside the keypad
[ "$(windows | head -1 | cut -d' ' -f5-)" = Input ] ||
  fail "a click on the main window put the keypad behind it: $(windows | cut -d' ' -f5- | tr '\n' ,)"
await "the keypad to have the keyboard" keyboard_on Input
xdotool key Escape
no_keypad() { ! place Input; }
await "the keypad to close" no_keypad
click_main 294 14 # Clear
await "the confirmation" place Warning
confirmation=$(toplevel Warning)
[ "$(parent_of "$confirmation")" = "$main" ] || fail "the confirmation is not tied to the main window"
await "the confirmation to have the keyboard" keyboard_on Warning
xdotool key Escape
no_confirmation() { ! place Warning; }
await "the confirmation to close" no_confirmation
[ -n "$shots" ] && { sleep 0.3; import -window root -crop 1024x768+0+0 "$shots/wayland-window.png"; }
stop
echo "the keypad and the confirmation are tied to the main window, and the keypad stays above it"
echo "PASS"
