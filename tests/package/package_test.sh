#!/usr/bin/env bash
# Makes the Debian package, unpacks it into a temporary folder (no system install) and starts the
# unpacked program under Xvfb on the simulated card: its settings must go to the configuration
# folder of a temporary XDG_CONFIG_HOME. A portable copy of the build must keep them beside it.
# Usage: package_test.sh BUILD_DIR PROGRAM DRIVER_LIBRARY
set -euo pipefail
# The expectations are written with the C locale's number texts.
export LC_ALL=C.UTF-8
export ZELKDRV_DEVICE=sim # the simulated card, whatever counter device this machine has
build=$1 program=$2 library=$3

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
# shellcheck source=package.sh
. "$(dirname "$0")/package.sh"
skip_without cpack dpkg-deb dpkg-shlibdeps file readelf Xvfb xdotool

fail() {
  echo "FAIL: $*"
  exit 1
}

# The package, from the build's install rules.
make_package "$build"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  [[ "$depends" == *"$needed"* ]] || fail "the dependencies lack $needed"
done
[[ "$depends" != *zelkdrv* ]] || fail "the package depends on its own library"

root="$dir/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/countertest usr/lib/countertest/libzelkdrv.so \
  usr/lib/countertest/libcountertest-trend.so \
  usr/share/applications/invalid.countertest.countertest.desktop \
  usr/share/metainfo/invalid.countertest.countertest.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/countertest.svg \
  usr/share/icons/hicolor/128x128/apps/countertest.png usr/share/doc/countertest/copyright \
  usr/share/doc/countertest/changelog.gz usr/share/doc/countertest/README.md.gz \
  usr/share/man/man1/countertest.1.gz; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
# The installed program loads its libraries by their full paths: it has no run path, which could
# name the current folder.
! readelf -d "$root/usr/bin/countertest" | grep -Eq 'R(UN)?PATH' ||
  fail "the installed program has a run path: $(readelf -d "$root/usr/bin/countertest" | grep PATH)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/invalid.countertest.countertest.desktop" ||
    fail "the menu entry is not valid"
fi

start_xvfb
export HOME="$dir/home"
mkdir -p "$HOME"

# Runs the program at $1 with the configuration folder $2 until its window shows, then closes it
# with its Close button.
run() {
  local exe=$1 config=$2 window pid
  XDG_CONFIG_HOME="$config" "$exe" >>"$dir/program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  window=$(window_named "Input/Output") || { cat "$dir/program.log"; fail "no window from $exe"; }
  xdotool mousemove --window "$window" 34 14 click 1 # Close
  wait "$pid" || fail "$exe ended with status $?"
}

# Installed: the settings go to the configuration folder, nothing beside the program.
run "$root/usr/bin/countertest" "$dir/config"
[ -f "$dir/config/countertest/countertest.ini" ] || fail "no settings in the configuration folder"
tr -d '\r' <"$dir/config/countertest/countertest.ini" | grep -q '^FormCounterTest=' ||
  fail "the window's bounds were not kept"
[ "$(ls "$root/usr/bin")" = countertest ] || fail "something was written beside the program"
echo "installed copy: settings in \$XDG_CONFIG_HOME/countertest/countertest.ini"

# Portable: the settings stay beside the program.
mkdir "$dir/portable"
cp "$program" "$library" "$dir/portable/"
run "$dir/portable/countertest" "$dir/config2"
[ -f "$dir/portable/countertest.ini" ] || fail "no settings beside the portable copy"
[ ! -e "$dir/config2/countertest" ] || fail "the portable copy wrote to the configuration folder"
echo "portable copy: settings beside the program"
echo "PASS"
