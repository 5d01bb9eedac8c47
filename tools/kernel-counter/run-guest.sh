#!/usr/bin/env bash
# Boots Debian's kernel (unpacked in IMAGE) in QEMU without KVM, with the counting devices of
# icnt.asl, pc-testdev to pulse the first and the page of memory that stands for the second's
# registers kept out of the guest's RAM, and SHARE mounted at /mnt; runs SHARE/guest.sh there
# and exits with its status. The console goes to stdout. WORK keeps the built pieces.
# Usage: run-guest.sh IMAGE WORK SHARE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
image=$1 work=$2 share=$3
abi=$(basename "$image")
mkdir -p "$work"
"$here/build-modules.sh" "$work/modules"
"$here/make-initramfs.sh" "$image" "$work"
if [ ! -f "$work/icnt.aml" ] || [ "$here/icnt.asl" -nt "$work/icnt.aml" ]; then
  iasl -p "$work/icnt" "$here/icnt.asl" >"$work/iasl.log" 2>&1 || { cat "$work/iasl.log"; exit 1; }
fi
mkdir -p "$share/modules"
cp "$work/modules/counter.ko" "$work/modules/interrupt-cnt.ko" "$work/modules/ftm-quaddec.ko" \
  "$share/modules/"

set +e
timeout 300 qemu-system-x86_64 -accel tcg -m 256 -nographic -nodefaults -no-reboot \
  -serial stdio -kernel "$image/boot/vmlinuz-$abi-amd64" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 quiet panic=-1 oops=panic memmap=4K\$0x8000000" \
  -acpitable file="$work/icnt.aml" -device pc-testdev \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -fsdev local,id=fs0,path="$share",security_model=none \
  -device virtio-9p-pci,fsdev=fs0,mount_tag=share </dev/null
status=$?
set -e
# isa-debug-exit makes QEMU exit with (the guest's status + 1) * 2 + 1, 3 or more; anything else,
# its own 1 included, is QEMU's own.
if [ $((status % 2)) -eq 1 ] && [ "$status" -ge 3 ]; then
  exit $(((status - 1) / 2 - 1))
fi
echo "run-guest: QEMU ended with status $status without the guest's result"
exit 125
