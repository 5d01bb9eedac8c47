#!/usr/bin/env bash
# The program on a Linux counter device written as the kernel shows it (ZELKDRV_SYSFS_ROOT), under
# Xvfb with a window manager, while a feeder moves the device's count: the window's reading and
# raw count follow the count, and Reset, Swap and a new Multiplier act on it. What the window
# shows is read as a screen reader reads it, and the INI file the program leaves at Close holds
# the values it showed last.
# Usage: real_counter.sh PROGRAM DRIVER_LIBRARY
set -euo pipefail
# The expectations are written with the C locale's number texts.
export LC_ALL=C.UTF-8
program=$1 library=$2

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher

fail() {
  echo "FAIL: $*"
  for f in countertest.ini countertest.log; do
    [ -f "$dir/$f" ] && { echo "--- $f"; cat "$dir/$f"; }
  done
  exit 1
}

# counter0 with one count, as the kernel shows it; the library finds it as the only device.
root=$dir/sys
device=$root/devices/platform/encoder/counter0
mkdir -p "$device/count0" "$root/bus/counter/devices"
ln -s "$device" "$root/bus/counter/devices/counter0"
echo "intel-qep" >"$device/name"
echo 1 >"$device/count0/enable"
echo "quadrature x4" >"$device/count0/function"
export ZELKDRV_SYSFS_ROOT=$root XDG_CONFIG_HOME=$dir/config XDG_CONFIG_DIRS=$dir/xdg
unset ZELKDRV_DEVICE

# The feeder: rewrites the count in place, as the kernel shows a new count through the same file.
count() { printf '%s\n' "$1" 1<>"$device/count0/count"; }
# Moves the count from $1 to $2 in steps of $3, one every 20 ms.
feed() {
  for value in $(seq "$1" "$3" "$2"); do
    count "$value"
    sleep 0.02
  done
}

cp "$program" "$dir/countertest"
cp "$library" "$dir/libzelkdrv.so"
ini="$dir/countertest.ini"
ini_text() { tr -d '\r' <"$ini"; }
ini_has() { ini_text | grep -qx "$1"; }

start_xvfb
start_wm
start_a11y

start() {
  (cd "$dir" && exec ./countertest >>"$dir/countertest.log" 2>&1) &
  app=$!
  pids+=("$app")
  window=$(window_named "Input/Output") || fail "timed out waiting for the main window"
  xdotool windowactivate --sync "$window"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
close() {
  click 34 14
  wait "$app" || fail "the program ended with status $?"
}
update_on() {
  click 308 96
  await "Update to be stored" ini_has "CBUpdate=1"
}
# Waits for the window's control named $1 to show $2, through the 500 ms and 300 ms updates.
shows() { [ "$(shown "$1")" = "$2" ]; }
await_shown() {
  shows "$1" "$2" || await "$1 to show $2 (it shows $(shown "$1"))" shows "$1" "$2"
}

# First run: Swap is checked in a fresh window, so the count's 600 steps up read as -600 times
# the Multiplier's default 0.071439.
count 200
start
grep -q "^zelkdrv: card: $root/bus/counter/devices/counter0 (\"intel-qep\")" "$dir/countertest.log" ||
  fail "the library does not drive the written device"
update_on
feed 212 800 12
await_shown "Counter 1 reading" -42.86
await_shown "Raw count" 800
close
ini_has "Counter1=-42.86" || fail "the reading did not follow the count"
ini_has "Phys=800" || fail "the raw count did not follow the count"
echo "first run: reading -42.86 and raw count 800 after the feeder's 200 to 800"

# Second run: Reset at 850, 50 counts up the swapped way (-50), Swap, 90 counts up (+90), and the
# Multiplier 2.5 over the 40 counts since Reset.
start
update_on
feed 810 850 10
click 132 96 # Reset
await_shown "Counter 1 reading" 0.00
feed 860 900 10
click 470 12 # Swap
await "Swap to be stored" ini_has "CBSwapEncoder=0"
feed 910 990 10
click 405 14 # the Multiplier's value
keypad=$(window_named "Input") || fail "timed out waiting for the keypad"
xdotool windowactivate --sync "$keypad"
xdotool type --delay 60 "2.5"
xdotool key Return
await "the Multiplier to be stored" ini_has "Mult=2.500000"
await_shown "Counter 1 reading" 100.00
await_shown "Raw count" 990
close
ini_has "Counter1=100.00" || fail "Reset, Swap and the Multiplier did not give 100.00"
ini_has "Phys=990" || fail "the raw count did not follow the count"
echo "second run: reading 100.00 and raw count 990 after Reset, Swap and Multiplier 2.5"
echo "PASS"
