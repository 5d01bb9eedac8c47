#!/usr/bin/env bash
# zelkdrv-selfcheck --list on counter devices written as the kernel shows them: each device
# with its counts, and the card the library would choose.
# Usage: selfcheck_list.sh SELFCHECK
set -euo pipefail
selfcheck=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export ZELKDRV_SYSFS_ROOT=$root XDG_CONFIG_HOME=$root/config XDG_CONFIG_DIRS=$root/xdg
unset ZELKDRV_DEVICE

fail() {
  echo "FAIL: $*"
  echo "--- output"
  cat "$root/out"
  exit 1
}

# device NAME LABEL COUNT CEILING: one device with one count.
device() {
  local dir=$root/devices/platform/$1/$1
  mkdir -p "$dir/count0" "$root/bus/counter/devices"
  ln -s "$dir" "$root/bus/counter/devices/$1"
  echo "$2" >"$dir/name"
  echo "$3" >"$dir/count0/count"
  echo 1 >"$dir/count0/enable"
  echo "quadrature x4" >"$dir/count0/function"
  [ -z "$4" ] || echo "$4" >"$dir/count0/ceiling"
}

"$selfcheck" --list >"$root/out" 2>&1 || fail "no device should be the simulated card"
grep -qx "the card: the simulated card (no counter device present)" "$root/out" ||
  fail "not the simulated card"

device counter0 "104-quad-8" 16777215 16777215
"$selfcheck" --list >"$root/out" 2>&1 || fail "one device should be the card"
grep -qx "counter0  \"104-quad-8\"" "$root/out" || fail "counter0 not listed"
grep -qx "  count0  \"-\"  count 16777215  function quadrature x4  ceiling 16777215  enable 1" \
  "$root/out" || fail "count0 not listed"
grep -qx "the card: counter0 at $root/bus/counter/devices/counter0 (the only counter device present)" \
  "$root/out" || fail "counter0 not chosen"

device counter1 "interrupt-counter" 42 ""
! "$selfcheck" --list >"$root/out" 2>&1 || fail "two devices and no choice should fail"
grep -q "^the card: none: 2 counter devices present (counter0, counter1); choose one" \
  "$root/out" || fail "no advice for two devices"
grep -qx "  count0  \"-\"  count 42  function quadrature x4  ceiling -  enable 1" "$root/out" ||
  fail "counter1's count0 not listed"

ZELKDRV_DEVICE=counter1 "$selfcheck" --list >"$root/out" 2>&1 || fail "a named device"
grep -qx "the card: counter1 at $root/bus/counter/devices/counter1 (chosen by ZELKDRV_DEVICE)" \
  "$root/out" || fail "counter1 not chosen"

# The self-check proper reads the chosen device through the library.
ZELKDRV_DEVICE=counter1 "$selfcheck" >"$root/out" 2>&1 || fail "the self-check on counter1"
grep -q "^zelkdrv: card: $root/bus/counter/devices/counter1 (\"interrupt-counter\")" "$root/out" ||
  fail "the library did not say which card it drives"
grep -Eq "raw 0x0000002A \(42\)" "$root/out" || fail "no raw count of 42"
echo "PASS"
