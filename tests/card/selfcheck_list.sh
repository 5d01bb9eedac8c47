#!/usr/bin/env bash
# zelkdrv-selfcheck --list on counter devices written as the kernel shows them: every count of
# each device with its width and the name that makes it counter 1, and the card the library
# would choose.
# Usage: selfcheck_list.sh SELFCHECK
set -euo pipefail
selfcheck=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export ZELKDRV_SYSFS_ROOT=$root XDG_CONFIG_HOME=$root/config XDG_CONFIG_DIRS=$root/xdg
unset ZELKDRV_DEVICE ZELKDRV_COUNT_BITS

fail() {
  echo "FAIL: $*"
  echo "--- output"
  cat "$root/out"
  exit 1
}

# device NAME DRIVER LABEL COUNTS CEILING: one device of DRIVER's with COUNTS counts, each
# counting 100 times its number, with CEILING where it is not empty.
device() {
  local parent=$root/devices/platform/$1.dev dir=$root/devices/platform/$1.dev/$1
  mkdir -p "$dir" "$root/bus/counter/devices" "$root/bus/platform/drivers/$2"
  ln -s "$dir" "$root/bus/counter/devices/$1"
  ln -s "$root/bus/platform/drivers/$2" "$parent/driver"
  echo "$3" >"$dir/name"
  for ((i = 0; i < $4; i++)); do
    mkdir -p "$dir/count$i"
    echo "$((100 * i))" >"$dir/count$i/count"
    echo "Channel $((i + 1)) Count" >"$dir/count$i/name"
    echo 0 >"$dir/count$i/enable"
    echo "quadrature x4" >"$dir/count$i/function"
    [ -z "$5" ] || echo "$5" >"$dir/count$i/ceiling"
  done
}

"$selfcheck" --list >"$root/out" 2>&1 || fail "no device should be the simulated card"
grep -qx "the card: the simulated card (no counter device present)" "$root/out" ||
  fail "not the simulated card"

device counter0 104-quad-8 "104-quad-8.0" 8 16777215
"$selfcheck" --list >"$root/out" 2>&1 || fail "one device should be the card"
grep -qx "counter0  \"104-quad-8.0\"  driver 104-quad-8" "$root/out" || fail "counter0 not listed"
for i in 0 3 7; do
  grep -qx "  count$i  \"Channel $((i + 1)) Count\"  count $((100 * i))  function quadrature x4  ceiling 16777215  enable 0  use counter0:count$i" \
    "$root/out" || fail "count$i of counter0 not listed"
done
[ "$(grep -c "^  count" "$root/out")" -eq 8 ] || fail "not every count of counter0 listed"
grep -qx "the card: counter0 at $root/bus/counter/devices/counter0 (the only counter device present)" \
  "$root/out" || fail "counter0 not chosen"

device counter1 ftm-quaddec "29d0000.timer" 1 ""
! "$selfcheck" --list >"$root/out" 2>&1 || fail "two devices and no choice should fail"
grep -q "^the card: none: 2 counter devices present (counter0, counter1); choose one" \
  "$root/out" || fail "no advice for two devices"
grep -qx "  count0  \"Channel 1 Count\"  count 0  function quadrature x4  16 bits, as ftm-quaddec counts  enable 0  use counter1:count0" \
  "$root/out" || fail "counter1's count0 not listed with its width"

# The width set for the card chosen is shown for its counts alone.
ZELKDRV_DEVICE=counter1:count0 ZELKDRV_COUNT_BITS=12 "$selfcheck" --list >"$root/out" 2>&1 ||
  fail "a named device"
grep -qx "the card: counter1:count0 at $root/bus/counter/devices/counter1 (chosen by ZELKDRV_DEVICE)" \
  "$root/out" || fail "counter1 not chosen"
grep -q "count 0  function quadrature x4  12 bits, as ZELKDRV_COUNT_BITS sets  enable 0  use counter1:count0$" \
  "$root/out" || fail "the width set not shown for the card chosen"
grep -q "count 0  function quadrature x4  ceiling 16777215  enable 0  use counter0:count0$" \
  "$root/out" || fail "the width set shown for another device"

# The self-check proper reads the chosen device through the library.
ZELKDRV_DEVICE=counter0:count3,count7 "$selfcheck" >"$root/out" 2>&1 || fail "the self-check on counter0"
grep -q "^zelkdrv: card: $root/bus/counter/devices/counter0 (\"104-quad-8.0\"), driver 104-quad-8, count3 as counter 1 (ceiling 16777215), count7 as counter 2" \
  "$root/out" || fail "the library did not say which card it drives"
grep -Eq "raw 0x0000012C \(300\)" "$root/out" || fail "no raw count of 300 from count3"
echo "PASS"
