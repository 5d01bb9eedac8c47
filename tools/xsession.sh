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

# How long a test waits for what it needs before it fails, in seconds: ample on a loaded machine
# and under the sanitizers; a test that passes never waits for it.
bound=30

# Prints the id of the visible window titled exactly $1 once it shows; fails after $bound seconds.
window_named() {
  local id deadline=$((SECONDS + bound))
  while [ "$SECONDS" -le "$deadline" ]; do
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
  local deadline=$((SECONDS + bound))
  while [ ! -s "$dir/display" ] && [ "$SECONDS" -le "$deadline" ]; do
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$dir/display")"
  unset XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# Polls until the command succeeds, for at most $bound seconds; then fails the script with
# "timed out waiting for $1" through its own fail function.
await() {
  local what=$1 deadline=$((SECONDS + bound))
  shift
  while [ "$SECONDS" -le "$deadline" ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# Returns once the window manager has handled everything sent to the display before the call (a
# click, a key, a window mapped): it handles its events in order, so a change of the number of
# desktops asked for after them is answered after them.
wm_sync() {
  local n
  n=$(xdotool get_num_desktops)
  n=$((n == 4 ? 5 : 4))
  xdotool set_num_desktops "$n"
  await "the window manager to answer" sh -c "[ \"\$(xdotool get_num_desktops)\" = $n ]"
}

# Starts openbox on the display and waits until it manages windows.
start_wm() {
  openbox >"$dir/openbox.log" 2>&1 &
  pids+=($!)
  await "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# A session bus, the accessibility bus and its registry, as a desktop has them, so that what the
# program shows can be read as a screen reader reads it (tests/app/shown.py). Exports
# DBUS_SESSION_BUS_ADDRESS and QT_LINUX_ACCESSIBILITY_ALWAYS_ON for the program, and
# A11Y_ADDRESS, the accessibility bus, for the reader alone: the program finds that bus through
# the session bus, and Qt 6.4 never joins it when given its address.
start_a11y() {
  mkdir -m 0700 "$dir/a11y-run"
  export XDG_RUNTIME_DIR=$dir/a11y-run
  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$dir/a11y-run" \
    --print-address=3 3>"$dir/session-bus" >"$dir/session-bus.log" 2>&1 &
  pids+=($!)
  await "the session bus" test -s "$dir/session-bus"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$dir/session-bus")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$dir/a11y-bus.log" 2>&1 &
  pids+=($!)
  owned() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
  }
  await "the accessibility bus" owned "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus
  A11Y_ADDRESS=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | sed -n 's/.*string "\(.*\)"/\1/p')
  export A11Y_ADDRESS
  /usr/libexec/at-spi2-registryd >"$dir/registryd.log" 2>&1 &
  pids+=($!)
  await "the accessibility registry" owned "$A11Y_ADDRESS" org.a11y.atspi.Registry
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# What the program's control named $1 shows, as a screen reader reads it (after start_a11y).
shown() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../tests/app/shown.py" "$1"
}
