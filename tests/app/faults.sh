#!/usr/bin/env bash
# The real program, copied into a folder of its own, under Xvfb with a window manager, against
# faults a technician meets: a stored window size far beyond the screen, two instances in one
# folder, a change of regional settings, a signal or the end of the session, a settings file that
# cannot be written.
# Usage: faults.sh PROGRAM DRIVER_LIBRARY
set -euo pipefail
program=$1 library=$2

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop

# To stderr, so that it shows also from inside a command substitution.
fail() {
  {
    echo "FAIL: $*"
    [ -f "$ini" ] && { echo "--- countertest.ini"; tr -d '\r' <"$ini"; }
    [ -f "$dir/countertest.log" ] && { echo "--- countertest.log"; cat "$dir/countertest.log"; }
  } >&2
  exit 1
}

app="$dir/app"
mkdir "$app"
cp "$program" "$library" "$app/"
ini="$app/countertest.ini"
export ZELKDRV_DEVICE=sim LC_ALL=C.UTF-8

start_xvfb 1024x768
start_wm

# Starts an instance with the environment given as NAME=VALUE arguments; its pid in $pid.
start() {
  (cd "$app" && exec env "$@" ./countertest >>"$dir/countertest.log" 2>&1) &
  pid=$!
  pids+=("$pid")
}

# The visible window of instance $1 titled exactly $2, once it shows.
window_of() {
  local id deadline=$((SECONDS + bound))
  while [ "$SECONDS" -le "$deadline" ]; do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

main_window() { window_of "$1" "Input/Output" || fail "no window from instance $1"; }

# Clicks at a point in the window's own coordinates, the window raised first: two instances
# open at the same place.
click() {
  xdotool windowactivate --sync "$1" || fail "window $1 could not be brought to the front"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Waits for instance $1 to end; fails unless with status $2.
ends_with() {
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq "$2" ] || fail "instance $1 ended with status $status, not $2"
}

ini_line() { tr -d '\r' <"$ini" | grep -E "^$1=" || true; }
put_ini() { printf '%s\r\n' "$@" >"$ini"; }

# Sets the Multiplier of the instance whose window is $1 to what is typed, with Enter.
set_multiplier() {
  click "$1" 405 14
  local keypad
  keypad=$(window_of "$(xdotool getwindowpid "$1")" Input) || fail "no keypad"
  xdotool windowactivate --sync "$keypad"
  [ -n "$2" ] && xdotool type --delay 40 "$2"
  xdotool key Return
}

# A stored size far beyond the screen: the window fits the screen, and so does what is stored.
for size in 100000,100000 2147483647,2147483647; do
  rm -f "$ini"
  put_ini "[Pos]" "FormCounterTest=50,50,$size"
  start
  window=$(main_window "$pid")
  read -r w h < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  [ "$w" -le 1024 ] && [ "$h" -le 768 ] || fail "a stored size of $size gave a window of ${w}x$h"
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  [ "$peak" -lt 300000 ] || fail "a stored size of $size took $peak KiB"
  click "$window" 34 14 # Close
  ends_with "$pid" 0
  IFS=, read -r _ _ sw sh < <(ini_line FormCounterTest | cut -d= -f2)
  [ "$sw" -le 1024 ] && [ "$sh" -le 768 ] || fail "the size stored after $size is ${sw}x$sh"
done
echo "a stored size beyond the screen gives a window within it ($w x $h, $peak KiB at most)"

# Two instances from one folder: the one that never touched the Multiplier leaves the other's,
# also when it runs under the other regional convention.
two_instances() {
  local locale=$1
  put_ini "[FormCounterTest-Params]" "Mult=2.000000"
  start
  first=$pid
  start LC_ALL="$locale"
  second=$pid
  first_window=$(main_window "$first")
  second_window=$(main_window "$second")
  set_multiplier "$first_window" 3
  await "the Multiplier to be stored" sh -c "tr -d '\r' <'$ini' | grep -qx 'Mult=3.000000'"
  click "$first_window" 34 14
  ends_with "$first" 0
  click "$second_window" 34 14
  ends_with "$second" 0
  [ "$(ini_line Mult)" = "Mult=3.000000" ] ||
    fail "the second instance under $locale reverted the Multiplier: $(ini_line Mult)"
}
two_instances C.UTF-8
two_instances de_DE.UTF-8
echo "a second instance keeps the calibration of the first"

# A calibration stored under one regional convention keeps its value under the other: the
# starting value the keypad takes back with Enter is stored in the current convention.
check_locale() {
  local locale=$1 stored=$2 taken=$3
  put_ini "[FormCounterTest-Params]" "Mult=$stored"
  start LC_ALL="$locale"
  window=$(main_window "$pid")
  set_multiplier "$window" ""
  await "the Multiplier to be stored under $locale" sh -c "tr -d '\r' <'$ini' | grep -qx 'Mult=$taken'"
  click "$window" 34 14
  ends_with "$pid" 0
}
check_locale de_DE.UTF-8 2.500000 '2,500000'
check_locale C.UTF-8 0,090000 0.090000
echo "a calibration survives a change of regional settings"

# A signal closes the window as Close does, with its saves; also over the keypad and the Clear
# confirmation, which it answers as Cancel; and over the start-up's error box.
signal_closes() {
  local signal=$1 what=$2
  rm -f "$ini"
  put_ini "[FormCounterTest-Params]" "Mult=2.000000"
  start
  window=$(main_window "$pid")
  case "$what" in
  keypad)
    click "$window" 405 14
    window_of "$pid" Input >/dev/null || fail "no keypad"
    ;;
  confirmation)
    click "$window" 294 14 # Clear
    window_of "$pid" Warning >/dev/null || fail "no confirmation"
    ;;
  esac
  kill "-$signal" "$pid"
  ends_with "$pid" 0
  [ -n "$(ini_line FormCounterTest)" ] || fail "$signal over the $what did not save the window's place"
  [ -n "$(ini_line Phys)" ] || fail "$signal over the $what did not save the raw count"
  [ "$(ini_line Mult)" = "Mult=2.000000" ] || fail "$signal over the $what changed the Multiplier"
}
signal_closes TERM window
signal_closes INT keypad
signal_closes HUP confirmation
rm -f "$ini"
start ZELKDRV_NO_CARD=1
window_of "$pid" countertest >/dev/null || fail "no error box without a card"
kill -TERM "$pid"
ends_with "$pid" 0
echo "SIGTERM, SIGINT and SIGHUP close the program as Close does, what is open first"

# A settings file that cannot be written: one box at the close, whatever failed in it.
failed_close_shows_one_box() {
  local folder=$1
  window=$(main_window "$pid")
  click "$window" 34 14
  box=$(window_of "$pid" countertest) || fail "no box for the failed saves in $folder"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return
  # Answered, the box is the last thing the program shows: boxes one after another would hold
  # up the close as much as boxes side by side.
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool search --all --onlyvisible --pid "$pid" --name '^countertest$' >/dev/null 2>&1 &&
      fail "a second box for the failed saves in $folder"
    sleep 0.1
  done
  ends_with "$pid" 0
}
put_ini "[Pos]" "FormCounterTest=207,234,621,207"
chmod 0444 "$ini"
before=$(cat "$ini")
start
failed_close_shows_one_box "a read-only file"
[ "$(cat "$ini")" = "$before" ] || fail "the read-only file changed"
chmod 0644 "$ini"
echo "a read-only settings file gives one box at the close"

# A full disk, where a private mount of a small file system can be made: the settings file in
# the current folder, which is used before the one beside the program.
full="$dir/full"
mkdir "$full"
if unshare --mount --propagation private true 2>/dev/null; then
  cat >"$dir/full.sh" <<SCRIPT
set -e
mount -t tmpfs -o size=256k tmpfs "$full"
printf '[Pos]\r\nFormCounterTest=207,234,621,207\r\n' >"$full/countertest.ini"
dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
cd "$full" && exec "$app/countertest"
SCRIPT
  unshare --mount --propagation private sh "$dir/full.sh" >>"$dir/countertest.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  failed_close_shows_one_box "a full file system"
  echo "a full file system gives one box at the close"
else
  echo "SKIP (part): no private mount of a small file system can be made here"
fi
echo "PASS"
