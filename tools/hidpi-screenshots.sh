#!/usr/bin/env bash
# Screenshots of the window and the keypad at a device pixel ratio of 2 (QT_SCALE_FACTOR=2)
# under Xvfb with a window manager, on the simulated card: docs/hidpi-window.png and
# docs/hidpi-keypad.png; then the trend over 30 s after 20 s of the axis with a jump every 2.5 s,
# at scales 1 and 2: docs/trend.png and docs/hidpi-trend.png. Needs a build in build/ and ImageMagick's
# import.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (tools/install-deps.sh, imagemagick)"; exit 1; }
done
# shellcheck source=xsession.sh
. tools/xsession.sh
start_xvfb 2048x1536
fail() { echo "$*"; exit 1; }
start_wm
# A copy of its own, so that its settings file is a fresh one.
cp build/countertest build/libzelkdrv.so "$dir/"
(cd "$dir" && ZELKDRV_DEVICE=sim ZELKDRV_JUMP_EVERY=1 QT_SCALE_FACTOR=2 exec ./countertest) &
pids+=($!)
win=$(window_named "Input/Output") || { echo "the window did not appear"; exit 1; }
xdotool windowactivate --sync "$win" || true
xdotool key --window "$win" alt+u # Update on
sleep 2.5
import -frame -window "$win" "$out/hidpi-window.png"
# The Multiplier's value panel, in the window's scaled pixels; then a calculation pending.
xdotool mousemove --window "$win" 800 28 click 1
keypad=$(window_named "Input") || { echo "the keypad did not appear after a click on the Multiplier"; exit 1; }
sleep 0.5
xdotool type --window "$keypad" --delay 100 "*300/7"
sleep 0.5
import -frame -window "$keypad" "$out/hidpi-keypad.png"
xdotool key --window "$keypad" Escape
echo "wrote $out/hidpi-window.png and $out/hidpi-keypad.png"
kill "${pids[-1]}"
await "the window to go" sh -c '! xdotool search --onlyvisible --name "^Input/Output$"'

# The trend of a fresh copy, opened with Ctrl+T, after 20 s.
trend_picture() {
  local scale=$1 file=$2 copy="$dir/trend-$1" main trend
  mkdir "$copy"
  cp build/countertest build/libzelkdrv.so build/libcountertest-trend.so "$copy/"
  printf '[Trend]\r\nSpan=30\r\n' >"$copy/countertest.ini"
  (cd "$copy" && ZELKDRV_DEVICE=sim ZELKDRV_JUMP_EVERY=2.5 QT_SCALE_FACTOR=$scale exec ./countertest) &
  pids+=($!)
  main=$(window_named "Input/Output") || { echo "the window did not appear"; exit 1; }
  sleep 0.5
  xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+t
  trend=$(window_named "Trend of counter 1") || { echo "the trend did not open"; exit 1; }
  sleep 20
  import -window "$trend" "$file"
  kill "${pids[-1]}"
  await "the window to go" sh -c '! xdotool search --onlyvisible --name "^Input/Output$"'
  echo "wrote $file"
}
trend_picture 1 "$out/trend.png"
trend_picture 2 "$out/hidpi-trend.png"
