#!/usr/bin/env bash
# The program as a technician uses it, on the simulated card under Xvfb with a window manager:
# Update on, the Multiplier typed on the keypad's keyboard, Close; then the INI file it left, and a
# second start that must open the window where the first one closed.
# A third run opens the trend with Ctrl+T while the simulated axis jumps, and closes it.
# Usage: end_to_end.sh PROGRAM DRIVER_LIBRARY TREND_PLUGIN
set -euo pipefail
# The expectations are written with the C locale's number texts.
export LC_ALL=C.UTF-8
export ZELKDRV_DEVICE=sim # the simulated card, whatever counter device this machine has
program=$1 library=$2 trend=$3

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop import compare

fail() {
  echo "FAIL: $*"
  [ -f "$dir/countertest.ini" ] && { echo "--- countertest.ini"; cat "$dir/countertest.ini"; }
  exit 1
}

# A portable copy: the program, its library beside it, and its INI file to come.
cp "$program" "$dir/countertest"
cp "$library" "$dir/libzelkdrv.so"
cp "$trend" "$dir/"
ini="$dir/countertest.ini"

start_xvfb
start_wm

start() {
  (cd "$dir" && exec env "$@" ./countertest >>"$dir/countertest.log" 2>&1) &
  app=$!
  pids+=("$app")
  window=$(window_named "Input/Output") || fail "timed out waiting for the main window"
  xdotool windowactivate --sync "$window"
}

# Clicks at a point given in the window's own coordinates.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# The INI file's lines, without their CR.
ini_text() { tr -d '\r' <"$ini"; }
ini_has() { ini_text | grep -qx "$1"; }

geometry() { xdotool getwindowgeometry "$window" | tr -s ' ' | grep -E 'Position|Geometry'; }
# A picture of window $1's part $2 (WIDTHxHEIGHT+LEFT+TOP) into $3, and whether it has changed
# since the picture $4.
shot() { import -window "$1" -crop "$2" +repage "$3"; }
changed() { shot "$1" "$2" "$dir/now.png" && ! compare -metric AE "$3" "$dir/now.png" null: 2>/dev/null; }

# A dialog is tied to the window it comes from (WM_TRANSIENT_FOR), so that the window manager
# keeps it above that window.
transient_for_main() {
  xprop -id "$1" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$window")\$" ||
    fail "$2 is not transient for the main window: $(xprop -id "$1" WM_TRANSIENT_FOR)"
}
topmost() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.*# //'; }

# First run. The reading's panel shows 0.00 until Update is on.
start
reading=112x20+73+2
shot "$window" "$reading" "$dir/zero.png"
click 308 96 # Update
await "Update to be stored" ini_has "CBUpdate=1"
click 405 14 # the Multiplier's value
keypad=$(window_named "Input") || fail "timed out waiting for the keypad"
transient_for_main "$keypad" "the keypad"
# At the screen's centre, as the keypad places itself; a click on the main window beside it
# leaves it above.
read -r kx ky < <(xdotool getwindowgeometry "$keypad" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
read -r kw kh < <(xdotool getwindowgeometry "$keypad" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
[ $((kx + kw / 2 - 512)) -le 8 ] && [ $((512 - kx - kw / 2)) -le 8 ] ||
  fail "the keypad is not at the screen's centre: $kx,$ky ${kw}x$kh"
click 100 150
wm_sync
[ "$(topmost)" = "$(printf '0x%x' "$keypad")" ] || fail "a click on the main window hid the keypad"
xdotool windowactivate --sync "$keypad"
xdotool type --delay 60 "1.25x4-0.5"
xdotool key Return
await "the Multiplier to be stored" ini_has "Mult=4.500000"
await "the 500 ms display update to show a reading" changed "$window" "$reading" "$dir/zero.png"
first=$(geometry)
click 34 14 # Close
wait "$app" || fail "the program ended with status $?"

ini_has "\[FormCounterTest-Params\]" || fail "no section of the window"
ini_has "Mult=4.500000" || fail "the Multiplier was not kept"
ini_has "CBUpdate=1" || fail "Update was not kept"
ini_text | grep -Eq '^Counter1=-?[0-9,]+\.[0-9]{2}$' || fail "no reading kept"
! ini_has "Counter1=0.00" || fail "the display never updated while Update was on"
ini_text | grep -Eq '^Counter1Speed=-?[0-9,]+\.[0-9]{2}$' || fail "no speed kept"
ini_text | grep -Eq '^Phys=-?[0-9,]+$' || fail "no raw count kept"
bounds=$(ini_text | grep -E '^FormCounterTest=') || fail "no window bounds kept"
echo "first run: $bounds; $first"

# Second run: the same place and size, and nothing moves when it closes again.
start
second=$(geometry)
[ "$second" = "$first" ] || fail "the window moved: $first, then $second"
ini_has "CBUpdate=0" || fail "Update is not unchecked after a start"
# The keyboard alone: from Close, where the focus starts, Tab past Clear to the Multiplier;
# Space opens the keypad, and so does Enter.
xdotool key --delay 60 Tab Tab space
keypad=$(window_named "Input") || fail "Space on the Multiplier opened no keypad"
xdotool windowactivate --sync "$keypad"
xdotool type --delay 60 "3"
xdotool key Return
await "the Multiplier typed after Space to be stored" ini_has "Mult=3.000000"
xdotool windowactivate --sync "$window" key Return
keypad=$(window_named "Input") || fail "Enter on the Multiplier opened no keypad"
xdotool windowactivate --sync "$keypad" key Escape
await "the keypad to close" sh -c "! xdotool search --onlyvisible --name '^Input\$'"
ini_has "Mult=3.000000" || fail "Escape changed the Multiplier"
click 294 14 # Clear
confirmation=$(window_named "Warning") || fail "Clear asked nothing"
transient_for_main "$confirmation" "Clear's confirmation"
xdotool windowactivate --sync "$confirmation" key Escape
click 34 14
wait "$app" || fail "the second run ended with status $?"
ini_has "$bounds" || fail "the bounds drifted: $bounds, then $(ini_text | grep FormCounterTest=)"
echo "second run: $second; INI bounds unchanged"

# Third run: the trend, on an axis whose raw count jumps every second. The plotting library is
# loaded only when the trend first opens.
plotting() { grep -q libQCustomPlot "/proc/$app/maps"; }
start ZELKDRV_JUMP_EVERY=1
! plotting || fail "the plotting library was loaded before the trend opened"
xdotool key ctrl+t
trend=$(window_named "Trend of counter 1") || fail "Ctrl+T opened no trend"
plotting || fail "the trend opened without its plotting library"
# Drawing the axis as it jumps: its picture moves on.
plot=400x200+0+0
shot "$trend" "$plot" "$dir/plot.png"
await "the trend to draw" changed "$trend" "$plot" "$dir/plot.png"
xdotool windowactivate --sync "$trend" key alt+F4
await "the trend to close" sh -c "! xdotool search --onlyvisible --name '^Trend of counter 1\$'"
kill -0 "$app" || fail "closing the trend ended the program"
xdotool windowactivate --sync "$window" key ctrl+t
window_named "Trend of counter 1" >/dev/null || fail "Ctrl+T did not open the trend again"
xdotool windowactivate --sync "$window" # in front of the trend, which covers Close
click 34 14
wait "$app" || fail "the third run ended with status $?"
ini_text | grep -Eq '^FormTrend=-?[0-9]+,-?[0-9]+,[0-9]+,[0-9]+$' || fail "the trend's place was not kept"
echo "third run: the trend opened with Ctrl+T, closed, and opened again"
echo "PASS"
