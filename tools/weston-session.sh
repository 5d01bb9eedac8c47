# Sourced after tools/xsession.sh by the tests that run the program on a Wayland compositor:
# weston, its X11 backend inside Xvfb so that xdotool reaches its clients, and what the program's
# WAYLAND_DEBUG output says (in $log): where its windows are, which one has the keyboard, and
# each press and release it got.
#
# Weston's X11 backend follows the X pointer only once the pointer has entered weston's window,
# and Xvfb starts its pointer inside that window: until the pointer has left and come back, a
# press goes wherever weston last put it (its own panel, whose launcher starts a terminal). So
# every click here moves the pointer out of weston's window and back, and waits for the program's
# own wl_pointer.enter before it presses.

log=$dir/countertest.log

# Weston on a socket named $1, on an X screen larger than its 1024x768 window at the top left:
# (1270,1010) is outside it. --debug: weston-debug's scene graph gives each window's place and
# the stacking order.
start_weston() {
  start_xvfb 1280x1024
  export XDG_RUNTIME_DIR=$dir/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  export WAYLAND_DISPLAY=$1
  weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --width=1024 --height=768 --debug >"$dir/weston.log" 2>&1 &
  pids+=($!)
  await "weston" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
}

# Starts ./countertest in folder $1 on Wayland alone (without DISPLAY it cannot fall back to X)
# on the simulated card, its WAYLAND_DEBUG output in $log; its pid in $app.
start_on_weston() {
  (cd "$1" && exec env -u DISPLAY WAYLAND_DEBUG=1 ZELKDRV_DEVICE=sim ./countertest >"$log" 2>&1) &
  app=$!
  pids+=("$app")
  await "the main window" place "Input/Output"
}

# The windows of the program, topmost first, as weston stacks them: "left top right bottom title".
windows() {
  weston-debug scene-graph 2>/dev/null | sed -n "/top-level window '.*' of countertest/{
    s/.*top-level window '\(.*\)' of countertest.*/\1/;h;n
    s/.*position: (\([-0-9]*\), \([-0-9]*\)) -> (\([-0-9]*\), \([-0-9]*\)).*/\1 \2 \3 \4/;G;s/\n/ /;p}"
}
# The place of the window titled $1: left top right bottom, decorations included.
place() { windows | awk -v t="$1" '{ w = $5; for (i = 6; i <= NF; i++) w = w " " $i } w == t { print $1, $2, $3, $4; f = 1; exit } END { exit !f }'; }
# Qt draws the decorations itself: 3 pixels each side and below, a title bar of 30.
client_size() { read -r l t r b < <(place "$1") && echo "$((r - l - 6))x$((b - t - 33))"; }

# How many lines of the program's output match $1, and whether more than $2.
seen() { grep -cE "$1" "$log" || true; }
more() { [ "$(seen "$1")" -gt "$2" ]; }
enter='wl_pointer@[0-9]+\.enter\('
release='wl_pointer@[0-9]+\.button\([0-9]+, [0-9]+, 272, 0\)'
# The pointer at $1 $2 as weston and the program see it: out of weston's window and back in, then
# the program's own wl_pointer.enter.
point_at() {
  local before
  before=$(seen "$enter")
  xdotool mousemove 1270 1010
  xdotool mousemove "$1" "$2"
  await "the program's wl_pointer.enter at $1,$2" more "$enter" "$before"
}
# A click at $1 $2, done once the program has the button's release.
click_at() {
  point_at "$1" "$2"
  local before
  before=$(seen "$release")
  xdotool click 1
  await "the program's wl_pointer.button release at $1,$2" more "$release" "$before"
}

# The program's toplevel that last took the title $1, what it is tied to, and its wl_surface.
toplevel() { sed -n "s|.*xdg_toplevel@\([0-9]*\)\.set_title(\"$1\").*|\1|p" "$log" | tail -1; }
parent_of() { sed -n "s/.*xdg_toplevel@$1\.set_parent(xdg_toplevel@\([0-9]*\)).*/\1/p" "$log" | tail -1; }
surface_of() {
  local xdg
  xdg=$(sed -n "s/.*xdg_surface@\([0-9]*\)\.get_toplevel(new id xdg_toplevel@$(toplevel "$1")).*/\1/p" "$log" | tail -1)
  sed -n "s/.*get_xdg_surface(new id xdg_surface@$xdg, wl_surface@\([0-9]*\)).*/\1/p" "$log" | tail -1
}
# Whether the window titled $1 has the keyboard: the program's last wl_keyboard event is an enter
# of its surface.
keyboard_on() {
  local surface focus
  surface=$(surface_of "$1")
  focus=$(grep -oE 'wl_keyboard@[0-9]+\.(enter\([0-9]+, wl_surface@[0-9]+|leave)' "$log" | tail -1)
  [ -n "$surface" ] && [ "${focus##*wl_surface@}" = "$surface" ]
}
