#!/usr/bin/env bash
# The manual page as man shows it: no warning from the formatter, and every ZELKDRV_ variable the
# README names is in it (the README is read now, so a variable added there is missed here).
# Usage: manpage_test.sh README PAGE
set -euo pipefail
export LC_ALL=C.UTF-8
readme=$1 page=$2

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without man

fail() {
  echo "FAIL: $*"
  exit 1
}

[ -f "$page" ] || fail "no manual page at $page"
MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$dir/page.txt" 2>"$dir/warnings" ||
  { cat "$dir/warnings"; fail "man failed"; }
[ ! -s "$dir/warnings" ] || { cat "$dir/warnings"; fail "man warns about the page"; }
[ -s "$dir/page.txt" ] || fail "man shows nothing"

names=$(grep -o -E 'ZELKDRV_[A-Z0-9_]+' "$readme" | sort -u)
[ -n "$names" ] || fail "the README names no ZELKDRV_ variable"
missing=()
for name in $names; do
  grep -q -w -- "$name" "$dir/page.txt" || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] || fail "the manual page lacks ${missing[*]}"
echo "manual page: no warning; names $(echo "$names" | wc -l) ZELKDRV_ variables as the README does"
echo "PASS"
