#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config python3 qt6-base-dev libgl-dev libgtest-dev libgmock-dev
  libbenchmark-dev clang-format fonts-dejavu-core fonts-liberation2 xvfb xauth)
# The end-to-end test: a window manager, and a hand on the mouse and the keyboard.
packages+=(openbox xdotool x11-utils)
# The package and its test: dpkg-shlibdeps works out the dependencies; the menu entry is checked.
packages+=(dpkg-dev file desktop-file-utils)
# The manual page's test reads it with man; the package is checked with lintian and its
# AppStream metadata with appstreamcli.
packages+=(man-db lintian appstream)
# The accessibility tests switch Qt's accessibility on through its platform interface.
packages+=(qt6-base-private-dev)
# Clang builds the sanitized suite and the fuzz targets; libFuzzer and the sanitizer runtimes
# for Clang 14.
packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
