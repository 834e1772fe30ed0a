#!/usr/bin/env bash
# The X11 stage: the main windows on a real X server (Xvfb) under Debian's openbox, driven by
# real input events (XTest, through xdotool), where stacking and keyboard focus are real; the
# offscreen screen of the other window tests has neither. The stage starts a server of its
# own on a free display number (only clients with its cookie get in) and a window manager on
# it, runs the tests labelled "x11" of the build folder it is given (they skip in any other
# run), and ends what it started.
#   tools/x11-stage.sh [build folder [ctest arguments]]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-x11.XXXXXX")
server=
manager=

finish() {
  for pid in $manager $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT

# Waits up to 30 s for the command to succeed while the process `$1` lives.
wait_until() {
  local pid=$1
  shift
  for _ in $(seq 1 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "x11-stage: '$*' did not come true" >&2
  cat "$work"/*.log >&2 || true
  return 1
}

cookie=$(mcookie)
touch "$work/server.auth" "$work/client.auth"
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
# Xvfb picks a display number no other server holds and writes it to descriptor 3 once it
# takes connections.
Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp -screen 0 1280x1024x24 \
  3>"$work/display" 2>"$work/xvfb.log" &
server=$!
wait_until "$server" grep -q '^[0-9]' "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
export XAUTHORITY=$work/client.auth
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

# Debian's openbox with its own configuration, not the user's.
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
wait_until "$manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

VEXA_X11_STAGE=1 GTEST_FILTER="${GTEST_FILTER:-*}" ctest --test-dir "$build" -L x11 --output-on-failure --timeout 600 "$@"
