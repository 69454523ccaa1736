#!/usr/bin/env bash
# Runs one command on a private X server set up like a user's desktop, and tears it all
# down afterwards. The X server picks a free display number itself, so that parallel runs
# never share one.
#
#   desktop_session.sh [--wm] [--dpi N] [--a11y] -- COMMAND [ARG...]
#
#   --wm     a real window manager (openbox) that draws frames, places, activates and
#            closes windows; the command starts once the manager has announced itself
#   --dpi N  an X server of N dots per inch, which Qt reads from the Xft.dpi resource
#   --a11y   a session bus with the desktop's accessibility bus on it, as a screen reader
#            finds it
#
# The command's exit status is the script's.
set -euo pipefail

wm=0
dpi=96
a11y=0
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1 ;;
    --dpi) dpi=$2; shift ;;
    --a11y) a11y=1 ;;
    --) shift; break ;;
    *) echo "desktop_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "desktop_session.sh: no command" >&2; exit 2; }

for tool in Xvfb xprop xrdb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh desktop)" >&2; exit 1; }
done
if [ "$wm" = 1 ]; then
  command -v openbox >/dev/null || { echo "FAIL: openbox is missing (scripts/deps.sh desktop)" >&2; exit 1; }
fi
launcher=/usr/libexec/at-spi-bus-launcher
if [ "$a11y" = 1 ]; then
  for tool in dbus-daemon dbus-send "$launcher"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh desktop)" >&2; exit 1; }
  done
fi

work=$(mktemp -d)
pids=()
cleanup() {
  # Last started, first stopped: the window manager and the buses before their X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits for a condition (a command) to hold; the 30 s end only a start that hangs.
wait_for() {
  local what=$1 end=$((SECONDS + 30))
  shift
  while [ $SECONDS -lt $end ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: $what did not come up" >&2
  return 1
}

# Nothing of the user's own desktop leaks in: settings, caches and runtime files are ours.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER

# The X server writes its display number to the file once it accepts clients. Without
# -noreset it would start afresh each time its last client leaves, which drops the resources
# xrdb sets and turns away whoever connects during the reset.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "the X server" grep -q '[0-9]' "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
echo "Xft.dpi: $dpi" | xrdb -nocpp -merge

if [ "$a11y" = 1 ]; then
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
    >"$work/dbus.log" 2>&1 &
  pids+=($!)
  wait_for "the session bus" grep -q . "$work/bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
  # The accessibility bus: the launcher starts it and its registry, and names it on the
  # session bus, where Qt's bridge and the screen reader's library both look it up.
  "$launcher" --launch-immediately >"$work/a11y.log" 2>&1 &
  pids+=($!)
  wait_for "the accessibility bus" dbus-send --session --print-reply --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
else
  # Without a bus, Qt must not go looking for one (and wait for it).
  export DBUS_SESSION_BUS_ADDRESS=disabled:
fi

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # A window manager announces itself on the root window once it manages windows.
  wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { cat "$work/openbox.log" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
