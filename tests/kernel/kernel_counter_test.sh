#!/usr/bin/env bash
# The card library on real Linux counter devices: Debian's kernel in QEMU, with the kernel's own
# counter core and its interrupt-cnt and ftm-quaddec drivers built from Debian's source at test
# time, a counting device pulsed through pc-testdev and a 16-bit one whose register is a page of
# memory (tools/kernel-counter/). The guest program drives the library through its twelve
# functions (tests/kernel/kernel_guest.cpp).
# Usage: kernel_counter_test.sh LIBRARY GUEST_PROGRAM WORK
set -euo pipefail
library=$1 program=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../tools/kernel-counter
. "$tools/common.sh"

skip() {
  echo "SKIP: $* (tools/install-deps.sh installs it)"
  exit 77
}
for tool in qemu-system-x86_64 iasl cpio busybox make; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f /usr/src/linux-source-6.1.tar.xz ] || skip "linux-source-6.1 is not installed"
abi=$(kernel_abi)
[ -n "$abi" ] && [ -d "/usr/src/linux-headers-$abi-amd64" ] || skip "linux-headers-amd64 is not installed"
image=$(kernel_image_dir "$abi")
[ -f "$image/boot/vmlinuz-$abi-amd64" ] || skip "the kernel image $image is not unpacked"

share=$(mktemp -d)
trap 'rm -rf "$share"' EXIT
chmod 755 "$share" # the guest's ordinary user loads the library from there
mkdir -p "$share/lib"
cp "$program" "$share/kernel_guest"
cp "$library" "$share/libzelkdrv.so"
cp "$here/guest.sh" "$here/../../driver/60-countertest-counter.rules" "$share/"
# The host's shared libraries, so that host-built programs run in the guest's bare initramfs.
for file in "$program" "$library"; do
  ldd "$file" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'
done | sort -u | while read -r lib; do cp -L "$lib" "$share/lib/"; done
cp -L /lib64/ld-linux-x86-64.so.2 "$share/lib/"

mkdir -p "$work"
start=$(date +%s%N)
set +e
"$tools/run-guest.sh" "$image" "$work" "$share" | tee "$work/console.log" | tr -d '\r'
status=${PIPESTATUS[0]}
set -e
echo "guest run: $((($(date +%s%N) - start) / 1000000)) ms"
[ "$status" -eq 0 ] || { echo "FAIL: $status case(s) failed in the guest"; exit 1; }
grep -q "^root: 0 failed" "$work/console.log" || { echo "FAIL: the root case did not run"; exit 1; }
grep -q "^replug: 0 failed" "$work/console.log" || { echo "FAIL: the replug case did not run"; exit 1; }
grep -q "^renumber: 0 failed" "$work/console.log" || { echo "FAIL: the renumber case did not run"; exit 1; }
grep -q "^user: 0 failed" "$work/console.log" || { echo "FAIL: the user case did not run"; exit 1; }
grep -q "^group: 0 failed" "$work/console.log" || { echo "FAIL: the group case did not run"; exit 1; }
grep -q "^narrow: 0 failed" "$work/console.log" || { echo "FAIL: the narrow case did not run"; exit 1; }
echo "PASS"
