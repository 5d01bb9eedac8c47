# Sourced by the scripts that run the program on a display of their own: a temporary folder
# ($dir), processes to stop at the end ($pids), and an Xvfb on a free display number.

dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# For tests: skips the test (exit status 77) when any of the tools named is not installed.
skip_without() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (tools/install-deps.sh installs it)"
      exit 77
    fi
  done
}

# Prints the id of the visible window titled exactly $1 once it shows; fails after ten seconds.
window_named() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on the display number it picks itself and makes it this script's DISPLAY; the
# screen is 1024x768 unless given as WIDTHxHEIGHT. Without -noreset the server starts afresh
# whenever its last client goes (a poll with xprop, say), and a client that connects meanwhile,
# the window manager for one, is refused.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$dir/display" \
    >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$dir/display")"
  unset XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# Polls until the command succeeds, for at most ten seconds; then fails the script with
# "timed out waiting for $1" through its own fail function.
await() {
  local what=$1
  shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# Starts openbox on the display and waits until it manages windows.
start_wm() {
  openbox >"$dir/openbox.log" 2>&1 &
  pids+=($!)
  await "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
