#!/usr/bin/env bash
# Runs a test program on a desktop of its own: an X server (Xvfb) on a free display with a window
# manager (openbox) giving focus and stacking as a user's desktop does, and the program on the xcb
# platform. Each call has its own server, so test programs run side by side. Both end with the
# program, whose exit status this script returns.
#   desktop-session.sh PROGRAM [ARGUMENTS...]
# DESKTOP_GEOMETRY sets the screen (default 1600x1000x24).
set -u
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop-session: $tool is not installed (scripts/install-packages.sh installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/desktop-session.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number to the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${DESKTOP_GEOMETRY:-1600x1000x24}" -nolisten tcp -noreset \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "desktop-session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 2
fi
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager, on a configuration of its own home so that no user's settings apply.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Ready once it has claimed the screen (its check window is published on the root window).
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "desktop-session: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 2
fi
unset XDG_CONFIG_HOME

export QT_QPA_PLATFORM=xcb
# The leak checker of a sanitizer build leaves the desktop libraries' own leaks alone.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/desktop-lsan.supp"
"$@"
status=$?
exit $status
