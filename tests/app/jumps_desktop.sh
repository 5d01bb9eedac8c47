#!/usr/bin/env bash
# The log of jumps in the real program under Xvfb with a window manager, as a technician hunting
# an intermittent fault uses it: the simulated card jumps by 4096 every 0.5 s for 30 s, the log's
# window opened with Ctrl+J, its CSV saved from the keyboard through the file dialog and read
# back: every jump the card made, up and down in turn, none twice. Ctrl+J brings the window back
# when minimized; Escape closes it and its place is kept.
# Usage: jumps_desktop.sh PROGRAM DRIVER_LIBRARY
set -euo pipefail
export LC_ALL=C.UTF-8
program=$1 library=$2

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"
skip_without Xvfb openbox xdotool xprop

fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log "$dir"/*.csv "$dir"/portable/*.ini; do
    [ -f "$f" ] && { echo "--- $f"; head -c 4000 "$f"; }
  done
  exit 1
}

export XDG_CONFIG_HOME=$dir/config XDG_CONFIG_DIRS=$dir/xdg
start_xvfb
start_wm

folder=$dir/portable
mkdir "$folder"
cp "$program" "$folder/countertest"
cp "$library" "$folder/libzelkdrv.so"
now() { date +%s.%N; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\$"; }

# An axis at rest whose raw count jumps by 4096 every 0.5 s, up and back down.
launched=$(now)
(cd "$folder" && exec env ZELKDRV_DEVICE=sim ZELKDRV_RATE=0 ZELKDRV_JUMP_EVERY=0.5 ./countertest \
  >>"$dir/countertest.log" 2>&1) &
app=$!
pids+=("$app")
window=$(window_named "Input/Output") || fail "timed out waiting for the main window"
seen=$(now)
sleep 2
xdotool windowactivate --sync "$window" key ctrl+j
jumps=$(window_named "Jumps of the raw count") || fail "Ctrl+J opened no log"
await "the log's window to be active" active "$jumps"

# Minimized, Ctrl+J on the main window brings it back in front.
xdotool windowminimize --sync "$jumps"
xdotool windowactivate --sync "$window" key ctrl+j
await "Ctrl+J to restore the log" sh -c "xprop -id $jumps WM_STATE | grep -q 'window state: Normal'"
await "the restored log to be active" active "$jumps"
echo "Ctrl+J opened the log's window and brought it back when minimized"

sleep "$(awk -v s="$launched" -v n="$(now)" 'BEGIN { w = s + 30 - n; print (w > 0 ? w : 0) }')"
# Saved from the keyboard: Alt+S, the file's name, Enter.
clicked=$(now)
xdotool windowactivate --sync "$jumps" key alt+s
dialog=$(window_named "Save as CSV") || fail "Alt+S opened no file dialog"
xdotool windowactivate --sync "$dialog" key ctrl+a
xdotool type --delay 150 "$dir/jumps.csv"
xdotool key Return
await "the export" test -s "$dir/jumps.csv"

csv=$dir/jumps.csv
[ "$(head -1 "$csv")" = "time,count before,count after,difference,difference (decimal)" ] ||
  fail "the header is $(head -1 "$csv")"
rows=$(($(wc -l <"$csv") - 1))
# Up from 0 and back, in turn; times in ISO 8601 with their zone, oldest first, 0.3 to 0.6 s
# apart (a jump every 0.5 s, seen by the 300 ms tick).
awk -F, '
  function seconds(t,   h, m, s) { h = substr(t, 12, 2); m = substr(t, 15, 2); s = substr(t, 18, 6); return h * 3600 + m * 60 + s }
  NR == 1 { next }
  NR % 2 == 0 && $0 !~ /,00000000,00001000,00001000,4096$/ { print "not up: " $0; exit 1 }
  NR % 2 == 1 && $0 !~ /,00001000,00000000,FFFFF000,-4096$/ { print "not down: " $0; exit 1 }
  NR > 2 { gap = seconds($1) - last; if (gap < 0) gap += 86400 }
  NR > 2 && (gap < 0.25 || gap > 0.65) { print "gap before " $0; exit 1 }
  { last = seconds($1) }
' "$csv" || fail "the rows are not the card's jumps"
[ "$(tail -n +2 "$csv" | cut -d, -f1 |
  grep -Evc '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}$')" = 0 ] ||
  fail "times not in ISO 8601 with their zone"
# The card made one every 0.5 s from its start, which lies between the launch and the window; the
# export holds the log at the click. One may have been made and not yet seen by the tick.
least=$(awk -v a="$seen" -v c="$clicked" 'BEGIN { print int((c - a) / 0.5) - 1 }')
most=$(awk -v a="$launched" -v c="$clicked" 'BEGIN { print int((c - a) / 0.5) + 1 }')
[ "$rows" -ge "$least" ] && [ "$rows" -le "$most" ] ||
  fail "$rows jumps in the log, the card made $least to $most"
echo "the log's CSV holds $rows jumps, up and down by 4096 in turn; the card made $least to $most"

# Escape closes it; its place is kept for the next time.
xdotool windowactivate --sync "$jumps" key Escape
await "Escape to close the log" sh -c "! xdotool search --onlyvisible --name '^Jumps of the raw count\$'"
grep -q "^FormJumps=" "$folder/countertest.ini" || fail "the log's place was not kept"
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 34 14 click 1
wait "$app" || fail "the program ended with status $?"
echo "Escape closed the log, its place kept under [Pos]"
echo "PASS"
