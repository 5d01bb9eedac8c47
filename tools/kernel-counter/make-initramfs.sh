#!/usr/bin/env bash
# Makes the guest's initramfs in OUT: static busybox, the init script, the 9p and virtio
# modules of Debian's kernel package unpacked in IMAGE, and the users the tests switch to.
# Kept there: a second run with the same kernel does nothing.
# Usage: make-initramfs.sh IMAGE OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
image=$1 out=$2
abi=$(basename "$image")
stamp="$abi $(md5sum <"$here/init") $(md5sum </bin/busybox)"
if [ -f "$out/initramfs.cpio.gz" ] && [ "$(cat "$out/initramfs.stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi
root=$(mktemp -d)
chmod 755 "$root" # the guest's ordinary user goes through it
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,mnt,tmp,etc,modules}
cp /bin/busybox "$root/bin/busybox"
cp "$here/init" "$root/init"
chmod 755 "$root/init"
printf 'root:x:0:0:root:/:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\nencoder:x:990:\nnogroup:x:65534:\n' >"$root/etc/group"
modules=$image/lib/modules/$abi-amd64/kernel
for m in fs/netfs/netfs fs/fscache/fscache net/9p/9pnet fs/9p/9p drivers/virtio/virtio_ring \
  drivers/virtio/virtio net/9p/9pnet_virtio drivers/virtio/virtio_pci_modern_dev \
  drivers/virtio/virtio_pci_legacy_dev drivers/virtio/virtio_pci; do
  cp "$modules/$m.ko" "$root/modules/"
done
mkdir -p "$out"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initramfs.cpio.gz"
echo "$stamp" >"$out/initramfs.stamp"
