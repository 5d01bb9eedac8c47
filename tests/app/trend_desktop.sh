#!/usr/bin/env bash
# The trend of the real program under Xvfb with a window manager, as a technician meets it: a
# counter device that goes while the trend is open and comes back; a minimized trend that Ctrl+T
# brings back; and the program renamed, then upgraded, under its running self, as dpkg does it.
# Usage: trend_desktop.sh PROGRAM DRIVER_LIBRARY TREND_PLUGIN FOREIGN_TREND_PLUGIN
set -euo pipefail
export LC_ALL=C.UTF-8
program=$1 library=$2 trend=$3 foreign=$4

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop xclip

fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log "$dir"/*.csv; do [ -f "$f" ] && { echo "--- $f"; head -c 4000 "$f"; }; done
  exit 1
}

export XDG_CONFIG_HOME=$dir/config XDG_CONFIG_DIRS=$dir/xdg
start_xvfb
start_wm

# Starts ./countertest in folder $1 with the environment given after it; its pid in $app, its
# window in $window.
start() {
  local folder=$1
  shift
  (cd "$folder" && exec env "$@" ./countertest >>"$dir/countertest.log" 2>&1) &
  app=$!
  pids+=("$app")
  window=$(window_named "Input/Output") || fail "timed out waiting for the main window"
  xdotool windowactivate --sync "$window"
}
close() {
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" 34 14 click 1
  wait "$app" || fail "the program ended with status $?"
}
open_trend() {
  xdotool windowactivate --sync "$window" key ctrl+t
  trend_window=$(window_named "Trend of counter 1") || fail "Ctrl+T opened no trend"
}
wm_state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\$"; }

# 1. A counter device that goes while the trend is open: the trend takes no samples until it is
# back, so its export has no rows for that time.
root=$dir/sys
device=$root/devices/platform/encoder/counter0
plug() {
  mkdir -p "$device/count0" "$root/bus/counter/devices"
  ln -sfn "$device" "$root/bus/counter/devices/counter0"
  echo "intel-qep" >"$device/name"
  echo 1 >"$device/count0/enable"
  echo "quadrature x4" >"$device/count0/function"
  echo "$1" >"$device/count0/count"
}
unplug() { rm -rf "$device" "$root/bus/counter/devices/counter0"; }
folder=$dir/portable
mkdir "$folder"
cp "$program" "$folder/countertest"
cp "$library" "$folder/libzelkdrv.so"
cp "$trend" "$folder/"
plug 1000
start "$folder" ZELKDRV_SYSFS_ROOT="$root" ZELKDRV_DEVICE=counter0
open_trend
# The timeline: 1.5 s of samples, the device away 2 s, then 1.5 s of samples of the count it came
# back with, each from the moment the library says so.
sleep 1.5
unplug
await "the library to find the device gone" grep -q "has gone" "$dir/countertest.log"
sleep 2
plug 5000
await "the library to find the device back" grep -q "is back" "$dir/countertest.log"
sleep 1.5
# Saved from the keyboard: Alt+S, the file's name, Enter.
xdotool windowactivate --sync "$trend_window" key alt+s
dialog=$(window_named "Save as CSV") || fail "Alt+S opened no file dialog"
xdotool windowactivate --sync "$dialog" key ctrl+a
xdotool type --delay 150 "$dir/gone.csv"
xdotool key Return
await "the export" test -s "$dir/gone.csv"
# The longest time between two rows is the card's absence, 2 s and more; the rows after it read
# the count it came back with.
gap=$(awk -F, 'NR > 2 && $1 - last > gap { gap = $1 - last } NR > 1 { last = $1 } END { print gap }' "$dir/gone.csv")
awk -v g="$gap" 'BEGIN { exit !(g >= 2) }' || fail "the trend sampled while the card was gone (longest gap $gap s)"
tail -1 "$dir/gone.csv" | grep -q ',5000$' || fail "the trend did not resume when the card came back"
echo "the card's absence left a gap of $gap s in the trend and its export"

# 2. Ctrl+T brings a minimized trend back, in front.
xdotool windowminimize --sync "$trend_window"
[ "$(wm_state "$trend_window")" = Iconic ] || fail "the trend was not minimized"
xdotool windowactivate --sync "$window" key ctrl+t
await "Ctrl+T to restore the trend" sh -c "xprop -id $trend_window WM_STATE | grep -q 'window state: Normal'"
await "the restored trend to be active" active "$trend_window"
echo "Ctrl+T restored a minimized trend and brought it to the front"
close

# 3. Installed as a package installs it: the program in bin/, its libraries in lib/countertest/.
inst=$dir/inst
mkdir -p "$inst/bin" "$inst/lib/countertest"
install_program() { cp "$program" "$inst/bin/countertest"; }
install_program
cp "$library" "$trend" "$inst/lib/countertest/"
# Renamed under the running program: the trend still comes from the program's own library folder.
start "$inst/bin" ZELKDRV_DEVICE=sim
mv "$inst/bin/countertest" "$inst/bin/countertest.old"
open_trend
xdotool windowactivate --sync "$trend_window" key alt+F4
close
echo "the trend opened after the program was renamed"

# Upgraded under the running program as dpkg does it: each new file written beside the old one,
# then renamed over it. The new plug-in is of another version, and the box names it where it is.
install_program
start "$inst/bin" ZELKDRV_DEVICE=sim
cp "$program" "$inst/bin/countertest.dpkg-new"
mv -f "$inst/bin/countertest.dpkg-new" "$inst/bin/countertest"
cp "$foreign" "$inst/lib/countertest/libcountertest-trend.so.dpkg-new"
mv -f "$inst/lib/countertest/libcountertest-trend.so.dpkg-new" "$inst/lib/countertest/libcountertest-trend.so"
grep -q ' (deleted)$' <(readlink "/proc/$app/exe") || fail "the upgrade left the program's file in place"
xdotool windowactivate --sync "$window" key ctrl+t
box=$(window_named countertest) || fail "no box for the plug-in of another version"
# What the box says, as a user copies it.
xdotool windowactivate --sync "$box" key ctrl+c
await "the box's text on the clipboard" sh -c "xclip -o -selection clipboard -t UTF8_STRING | grep -q 'cannot be loaded'"
said=$(xclip -o -selection clipboard -t UTF8_STRING)
grep -qF "$inst/bin/../lib/countertest/libcountertest-trend.so is of version 0.9.0" <<<"$said" ||
  fail "the box does not name the installed plug-in: $said"
xdotool windowactivate --sync "$box" key Return
close
echo "after an upgrade, the box names the plug-in in lib/countertest/"
echo "PASS"
