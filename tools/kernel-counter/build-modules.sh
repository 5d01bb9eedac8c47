#!/usr/bin/env bash
# Builds the counter core, interrupt-cnt and ftm-quaddec as modules for Debian's kernel, from its
# source package, into OUT (kept there: a second run with the same kernel does nothing).
# Usage: build-modules.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
out=$1
abi=$(kernel_abi)
[ -n "$abi" ] || { echo "linux-headers-amd64 is not installed"; exit 1; }
headers=/usr/src/linux-headers-$abi-amd64
source=/usr/src/linux-source-6.1.tar.xz
stamp="$abi $(stat -c %Y "$source") $(md5sum <"$here/Kbuild")"
if [ -f "$out/ftm-quaddec.ko" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out/src"
tar -xJf "$source" -C "$out/src" --strip-components=3 --wildcards \
  'linux-source-6.1/drivers/counter/*.[ch]'
cp "$here/Kbuild" "$out/src/Kbuild"
make -s -C "$headers" M="$out/src" modules >"$out/build.log" 2>&1 ||
  { cat "$out/build.log"; exit 1; }
cp "$out/src/counter.ko" "$out/src/interrupt-cnt.ko" "$out/src/ftm-quaddec.ko" "$out/"
echo "$stamp" >"$out/stamp"
