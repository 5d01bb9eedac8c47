#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "run", those the build and the program need
# (build-and-run.sh); with "test", the default, those and the test tools (build-and-test.sh), and
# the kernel image the kernel test boots.
# Usage: install-deps.sh [run|test]
set -euo pipefail
what=${1:-test}
case $what in
run | test) ;;
*)
  echo "usage: $0 [run|test]" >&2
  exit 2
  ;;
esac
# The build, the program and the fonts its windows are drawn in (Arial's metrics: Liberation).
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev fonts-dejavu-core
  fonts-liberation2)
# The trend's plotting library, QCustomPlot built for Qt 6.
packages+=(libqcustomplot-dev libqcustomplot2.1-qt6)
if [ "$what" = test ]; then
  # The tests, the benchmarks and the format check; a display of their own.
  packages+=(python3 libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xauth)
  # The end-to-end test: a window manager, and a hand on the mouse and the keyboard; the test on a
  # counter device also looks at the window's reading (ImageMagick's import and compare).
  packages+=(openbox xdotool x11-utils imagemagick)
  # The trend's test reads a box's text as a user copies it, with Ctrl+C, from the clipboard.
  packages+=(xclip)
  # tools/repeat-desktop-tests.sh --load keeps every core busy while the desktop tests run.
  packages+=(stress-ng)
  # The test on a Wayland desktop: weston (its X11 backend inside Xvfb) and Qt's Wayland platform.
  packages+=(weston qt6-wayland)
  # The package and its test: dpkg-shlibdeps works out the dependencies; the menu entry is checked.
  packages+=(dpkg-dev file desktop-file-utils)
  # The manual page's test reads it with man; the package is checked with lintian and its
  # AppStream metadata with appstreamcli.
  packages+=(man-db lintian appstream)
  # The accessibility tests switch Qt's accessibility on through its platform interface; the
  # screen reader's test reads the program through the AT-SPI bus with pyatspi.
  packages+=(qt6-base-private-dev dbus-daemon at-spi2-core python3-pyatspi python3-gi)
  # The screen reader's own test: Orca, speaking through speech-dispatcher and espeak-ng.
  packages+=(orca speech-dispatcher speech-dispatcher-espeak-ng)
  # Clang builds the sanitized suite and the fuzz targets; libFuzzer and the sanitizer runtimes
  # for Clang 14.
  packages+=(clang libclang-rt-14-dev)
  # The card library's test on the kernel's own counter device: QEMU boots Debian's kernel with a
  # busybox initramfs; the counter modules are built from the kernel's source against its headers.
  packages+=(qemu-system-x86 busybox-static linux-headers-amd64 linux-source-6.1 acpica-tools cpio
    make)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$what" = test ] || exit 0

# The kernel image of the installed headers, unpacked (not installed) into .cache/kernel-image/.
# Only the kernel test needs it: without it that test is skipped, so a failed download warns
# and the rest goes on.
. "$(dirname "$0")/kernel-counter/common.sh"
abi=$(kernel_abi)
image=$(kernel_image_dir "$abi")
if [ -n "$abi" ] && [ ! -f "$image/boot/vmlinuz-$abi-amd64" ]; then
  echo "Unpacking linux-image-$abi-amd64 into $image"
  # A private folder: apt downloads as this user, not as its own sandbox user.
  download=$(mktemp -d)
  fetch() {
    (cd "$download" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" \
      "linux-image-$abi-amd64")
  }
  # An image whose apt lists were cleaned, or are older than the mirror, needs them refreshed.
  if fetch || { [ -z "$updated" ] && $sudo apt-get update -qq && fetch; }; then
    mkdir -p "$(dirname "$image")"
    rm -rf "$image.part"
    dpkg-deb -x "$download"/linux-image-*.deb "$image.part"
    mv "$image.part" "$image"
  else
    echo "warning: could not download linux-image-$abi-amd64; the kernel counter test is skipped" \
      "until it is unpacked into $image (run this script again)" >&2
  fi
  rm -rf "$download"
fi
