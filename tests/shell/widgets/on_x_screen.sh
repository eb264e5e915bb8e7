#!/bin/sh
# Runs a program on a fresh X screen of the given size (Xvfb, no window
# manager), for the window tests that need a real platform rather than the
# offscreen one:
#   on_x_screen.sh WIDTHxHEIGHT PROGRAM [ARGS...]
# Exits 77, which ctest counts as skipped, only when Xvfb is not installed.
set -u
size=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "on_x_screen: Xvfb is not installed (Debian package xvfb, see tools/setup.sh): skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-x-screen.XXXXXX") || exit 1
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number once it accepts
# connections, so that tests running side by side never share a screen.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 150 ]; then
    echo "on_x_screen: Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done
display=$(cat "$work/display")
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$@"
status=$?
exit "$status"
