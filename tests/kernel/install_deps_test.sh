#!/usr/bin/env bash
# tools/install-deps.sh and the kernel image, on a copy of the tools with apt-get, dpkg-query and
# dpkg-deb replaced by fakes: an image whose download needs apt's lists refreshed first, or
# cannot be had at all, must not stop the script.
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $case: $*"
  sed 's/^/  | /' "$work/out"
  failed=$((failed + 1))
}

# The fakes. FAKE_MISSING: a package dpkg-query reports as not installed. FAKE_LISTS=1: apt's
# lists are there from the start. FAKE_NET=1: apt-get update makes the image downloadable.
bin=$work/bin
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
case "$*" in
*Depends*) echo "linux-headers-9.9.9-test-amd64 (= 9.9.9-1), linux-kbuild-9.9" ;;
*) [ "$last" = "$FAKE_MISSING" ] && echo "unknown ok not-installed" || echo "install ok installed" ;;
esac
FAKE
cat >"$bin/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
for last; do :; done
case " $* " in
*" update "*) touch "$FAKE_LOG.updated" ;;
*" download "*)
  if [ "$FAKE_LISTS" = 1 ] || { [ -f "$FAKE_LOG.updated" ] && [ "$FAKE_NET" = 1 ]; }; then
    touch "${last}_9.9.9-1_amd64.deb"
  else
    echo "E: Unable to locate package $last" >&2
    exit 100
  fi ;;
esac
FAKE
cat >"$bin/dpkg-deb" <<'FAKE'
#!/bin/sh
mkdir -p "$3/boot" && touch "$3/boot/vmlinuz-9.9.9-test-amd64"
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
chmod +x "$bin"/*

# Each case: its name, the script's argument, FAKE_MISSING, FAKE_LISTS, FAKE_NET, whether the
# image is unpacked already, then what must come of it: the image unpacked, the number of apt-get
# updates, and a warning on stderr. "run" installs what the build and the program need alone:
# no test tool, no kernel image.
cases=(
  "lists cleaned, all installed|test|-|0|1|0|yes|1|no"
  "lists there, all installed|test|-|1|1|0|yes|0|no"
  "a package missing|test|cmake|0|1|0|yes|1|no"
  "no download at all|test|-|0|0|0|no|1|yes"
  "image unpacked already|test|-|0|0|1|yes|0|no"
  "the default is test|-|qemu-system-x86|0|1|0|yes|1|no"
  "run: a test tool missing|run|qemu-system-x86|0|1|0|no|0|no"
  "run: a build package missing|run|qt6-base-dev|0|1|0|no|1|no"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case what missing lists net unpacked want_image want_updates want_warning \
    <<<"$entry"
  tree=$work/tree
  rm -rf "$tree" "$work"/log*
  mkdir -p "$tree/tools/kernel-counter"
  cp "$source_dir/tools/install-deps.sh" "$tree/tools/"
  cp "$source_dir/tools/kernel-counter/common.sh" "$tree/tools/kernel-counter/"
  image=$tree/.cache/kernel-image/9.9.9-test
  if [ "$unpacked" = 1 ]; then
    mkdir -p "$image/boot" && touch "$image/boot/vmlinuz-9.9.9-test-amd64"
  fi
  touch "$work/log"
  status=0
  PATH="$bin:$PATH" FAKE_LOG=$work/log FAKE_MISSING=$missing FAKE_LISTS=$lists FAKE_NET=$net \
    "$tree/tools/install-deps.sh" ${what#-} >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "ended with status $status"
  if [ -f "$image/boot/vmlinuz-9.9.9-test-amd64" ]; then image_there=yes; else image_there=no; fi
  [ "$image_there" = "$want_image" ] || fail "image unpacked: $image_there, not $want_image"
  updates=$(grep -c "apt-get update" "$work/log" || true)
  [ "$updates" -eq "$want_updates" ] || fail "$updates apt-get update, not $want_updates"
  if grep -q "warning: .*linux-image-9.9.9-test-amd64" "$work/out"; then warned=yes; else warned=no; fi
  [ "$warned" = "$want_warning" ] || fail "warning: $warned, not $want_warning"
  [ "$unpacked" = 0 ] || [ ! -s "$work/log" ] || fail "apt-get ran for an image already there"
  ls "$tree/.cache/kernel-image" 2>/dev/null | grep -q part && fail "a partial image is left"
  echo "$case: status $status, image $image_there, $updates update(s), warning $warned"
done
[ "$failed" -eq 0 ] || { echo "FAIL: $failed check(s)"; exit 1; }
echo "PASS"
