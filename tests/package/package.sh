# shellcheck shell=bash
# Sourced by the package's tests: makes the Debian package from the build's install rules into
# the test's temporary folder ($dir), never installing it; its path in $deb.
# Usage: make_package BUILD_DIR
make_package() {
  cpack --config "$1/CPackConfig.cmake" -B "$dir/package" >"$dir/cpack.log" 2>&1 ||
    { cat "$dir/cpack.log"; fail "cpack failed"; }
  deb=$(ls "$dir"/package/countertest_*_*.deb)
  echo "package: $(basename "$deb")"
}
