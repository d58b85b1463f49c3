#!/usr/bin/env bash
# Starts the application under Xvfb with its home folder in a temporary folder, waits until its
# "Zephalt" window is mapped (xwininfo), writes a screenshot of the screen, then sends SIGTERM and
# expects exit status 0. Usage: window_under_xvfb.sh <zephalt program> <screenshot file>
set -euo pipefail
program=$1
screenshot=$2

home=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$home"' EXIT

# A display number nobody uses.
display=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$(( display + 1 )); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

env -u XDG_DATA_HOME -u WAYLAND_DISPLAY HOME="$home" DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$program" &
app=$!

# The id of a viewable top-level window titled "Zephalt" (the toolkit keeps hidden helper windows
# of the same name too).
viewable_window() {
  local id
  for id in $(DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | awk '/"Zephalt"/ {print $1}'); do
    if DISPLAY=":$display" xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then echo "$id"; return 0; fi
  done
  return 1
}

found=
for _ in $(seq 600); do
  if found=$(viewable_window); then break; fi
  kill -0 "$app" 2>/dev/null || { echo "zephalt ended before its window showed" >&2; exit 1; }
  sleep 0.1
done
[ -n "$found" ] || { echo "no \"Zephalt\" window within 60 s" >&2; exit 1; }
DISPLAY=":$display" xwininfo -id "$found" | grep -E "Width|Height|Map State"

sleep 1  # let it paint
mkdir -p "$(dirname "$screenshot")"
DISPLAY=":$display" xwd -root -silent > "$screenshot"

kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || { echo "zephalt ended with $status after SIGTERM" >&2; exit 1; }
echo "window shown; SIGTERM ended with 0"
