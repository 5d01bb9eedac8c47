#!/usr/bin/env bash
# Screenshots of the log of jumps at scales 1 and 2 under Xvfb with a window manager, on the
# simulated card with a jump every second: docs/jumps.png and docs/hidpi-jumps.png. Needs a build
# in build/ (or the folder given second) and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
build=${2:-build}
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (tools/install-deps.sh, imagemagick)"; exit 1; }
done
# shellcheck source=xsession.sh
. tools/xsession.sh
start_xvfb 2048x1536
start_wm
for scale in 1 2; do
  rm -rf "$dir/run" && mkdir "$dir/run"
  cp "$build/countertest" "$build/libzelkdrv.so" "$dir/run/"
  (cd "$dir/run" && ZELKDRV_DEVICE=sim ZELKDRV_JUMP_EVERY=1 QT_SCALE_FACTOR=$scale exec ./countertest) &
  app=$!
  win=$(window_named "Input/Output") || { echo "the window did not appear"; exit 1; }
  sleep 7.5
  xdotool windowactivate --sync "$win" key ctrl+j
  jumps=$(window_named "Jumps of the raw count") || { echo "Ctrl+J opened no log"; exit 1; }
  sleep 1.5
  name=jumps.png
  [ "$scale" = 1 ] || name=hidpi-jumps.png
  import -frame -window "$jumps" "$out/$name"
  kill "$app"
  wait "$app" || true
done
