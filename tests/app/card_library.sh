#!/usr/bin/env bash
# The program loads its card library from its own folder only. Started from a folder that holds a
# library leaving a marker file when loaded, it never loads that one; a copy without a library,
# or with one that lacks a function, shows a box naming the library and what is wrong, ends with
# status 1 once it is answered, and never opens its window.
# Usage: card_library.sh PROGRAM LIBRARY LACKING_LIBRARY MARKER_LIBRARY
set -euo pipefail
program=$1 library=$2 lacking=$3 marker=$4

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop readelf nm

fail() {
  echo "FAIL: $*"
  for log in "$dir"/*.err; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# No run path entry may name the current folder: an empty entry or a relative one does.
runpath=$(readelf -d "$program" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
IFS=: read -r -a entries <<<"$runpath"
for entry in "${entries[@]}"; do
  case "$entry" in /* | '$ORIGIN'*) ;; *) fail "the run path '$runpath' has the entry '$entry'" ;; esac
done
[[ -z "$runpath" || "$runpath" != *: && "$runpath" != :* && "$runpath" != *::* ]] ||
  fail "the run path '$runpath' has an empty entry"

# The program exports its C++ symbols to its plug-in, but no plain name (a global, main, a
# handler) that a library loaded later would bind to in place of its own. (A sanitizer's run time,
# linked into the program, exports its own functions and the C library's it wraps, by design.)
exported=$(nm -D --defined-only "$program" | awk '{print $3}')
if ! grep -q '^__asan_init$' <<<"$exported"; then
  plain=$(grep -v -e '^_Z' -e '^_IO_stdin_used$' -e '^__bss_start$' -e '^_edata$' -e '^_end$' <<<"$exported" || true)
  [ -z "$plain" ] || fail "the program exports plain names: ${plain//$'\n'/ }"
fi

start_xvfb
start_wm

# The folder the program is started from, holding the marker library under the names a loader
# would look for.
here="$dir/here"
mkdir "$here"
cp "$marker" "$here/libzelkdrv.so"

# Starts the copy in folder $1 from $here; its stderr goes to $1.err.
start() {
  (cd "$here" && exec "$1/countertest" >/dev/null 2>"$1.err") &
  app=$!
  pids+=("$app")
}

# Answers the box of the copy in $1: it must name what $2 says; ends with status 1.
refused() {
  local copy=$1 said=$2 box status=0
  box=$(window_named countertest) || fail "no box from $copy"
  grep -qF -- "$said" "$copy.err" || fail "stderr does not say '$said'"
  xdotool search --onlyvisible --name '^Input/Output$' >/dev/null 2>&1 &&
    fail "the window opened beside the box"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return
  wait "$app" || status=$?
  [ "$status" -eq 1 ] || fail "$copy ended with status $status, not 1"
  [ ! -e "$copy/countertest.ini" ] || fail "$copy ran far enough to write its INI file"
}

# A copy with its library: it runs on that one, not on the marker.
mkdir "$dir/whole"
cp "$program" "$library" "$dir/whole/"
ZELKDRV_DEVICE=sim start "$dir/whole"
window=$(window_named "Input/Output") || fail "the copy with its library did not open its window"
xdotool mousemove --window "$window" 34 14 click 1 # Close
wait "$app" || fail "the copy with its library ended with status $?"
echo "a copy with its library runs on it"

# The program alone: a box names the library it looked for.
mkdir "$dir/alone"
cp "$program" "$dir/alone/"
start "$dir/alone"
refused "$dir/alone" "The card library $dir/alone/libzelkdrv.so cannot be found"
echo "a copy without a library is refused with a box"

# A library that lacks EnableIO: a box names the function and the library.
mkdir "$dir/lacking"
cp "$program" "$dir/lacking/"
cp "$lacking" "$dir/lacking/libzelkdrv.so"
start "$dir/lacking"
refused "$dir/lacking" "The card library $dir/lacking/libzelkdrv.so lacks the function EnableIO."
echo "a library that lacks a function is refused with a box"

[ ! -e "$here/loaded-marker" ] || fail "a library of the current folder was loaded"
echo "PASS"
