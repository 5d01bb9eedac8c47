#!/usr/bin/env bash
# Makes the Debian package into a temporary folder (no system install) and checks it as a
# distribution's packager would: lintian finds no error and no warning, the AppStream metadata is
# valid and names the menu entry that ships with it, the changelog's latest version is the
# package's, there are no maintainer scripts, and every file the manual page names under /usr is
# in the package.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
build=$1

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
# shellcheck source=package.sh
. "$(dirname "$0")/package.sh"
skip_without cpack dpkg-deb dpkg-parsechangelog lintian appstreamcli man

fail() {
  echo "FAIL: $*"
  exit 1
}

make_package "$build"

# Informational and pedantic tags are listed; an error or a warning fails.
lintian --fail-on error,warning --display-info --pedantic "$deb" 2>"$dir/lintian.err" ||
  { grep -v 'running with root privileges' "$dir/lintian.err" || true; fail "lintian"; }
echo "lintian: no error, no warning"

root="$dir/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$dir/control"
for file in "$dir"/control/*; do
  case $(basename "$file") in
    control | md5sums) ;;
    *) fail "the package has a maintainer script or other control file: $(basename "$file")" ;;
  esac
done

version=$(dpkg-deb -f "$deb" Version)
changelog="$root/usr/share/doc/countertest/changelog.gz"
[ -f "$changelog" ] || fail "the package lacks its changelog"
latest=$(zcat "$changelog" | dpkg-parsechangelog -l- -S Version)
[ "$latest" = "$version" ] || fail "the changelog's latest version is $latest, the package's $version"

# One metainfo file, named after its component id like the menu entry it launches.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ ${#metainfo[@]} -ne 1 ] || [ ! -f "${metainfo[0]}" ]; then
  fail "not one metainfo file: ${metainfo[*]}"
fi
id=$(basename "${metainfo[0]}" .metainfo.xml)
[ -f "$root/usr/share/applications/$id.desktop" ] || fail "no menu entry $id.desktop"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" || fail "the metainfo is not valid"
appstreamcli validate-tree --no-net "$root" || fail "the metainfo does not match the files beside it"
release=$(grep -o '<release version="[^"]*"' "${metainfo[0]}" | head -1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's latest release is $release, the package's $version"
echo "AppStream: $id valid"

# The page as man shows it; paths are written unbroken (\%) in it.
page="$root/usr/share/man/man1/countertest.1.gz"
[ -f "$page" ] || fail "the package lacks the manual page"
paths=$(MANWIDTH=80 man -l "$page" 2>/dev/null | grep -o '/usr/[^ ,;:)]*' | sed 's/\.$//' | sort -u)
[ -n "$paths" ] || fail "the manual page names no file under /usr"
for path in $paths; do
  [ -e "$root$path" ] || fail "the manual page names $path, which the package lacks"
done
echo "manual page: every file it names under /usr is in the package"
echo "PASS"
