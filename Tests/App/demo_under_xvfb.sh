#!/usr/bin/env bash
# Starts "zephalt --demo" on a fresh virtual X display with HOME, the XDG folders and the temporary
# folder in a scratch folder, and checks that:
#   - the window "Zephalt" appears, 1040 by 720, and is viewable (its screenshot goes to the gallery);
#   - the demo store is seeded in the private runtime folder, and nothing appears in HOME (no real
#     store, no activity log);
#   - a second demo start hands over to the first and exits 0 without touching its demo folder;
#   - SIGTERM during the seeded ten-minute upload quits with status 0 within a few seconds.
# Usage: demo_under_xvfb.sh ZEPHALT SCREENGRAB GALLERY-FOLDER
set -euo pipefail
zephalt="$1" grab="$2" gallery="$3"

scratch="$(mktemp -d)"
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number no other X server uses, chosen by Xvfb itself.
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(head -n1 "$scratch/display")"

mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
export QT_QPA_PLATFORM=xcb
# The system D-Bus library the X platform loads keeps an allocation to the end; as in every test run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
demo="$XDG_RUNTIME_DIR/Zephalt Demo"

"$zephalt" --demo >"$scratch/app.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "zephalt --demo ended early: $(cat "$scratch/app.log")"
  window="$(xwininfo -root -tree 2>/dev/null | awk '/"Zephalt": \(/ {print $1; exit}')"
  if [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then break; fi
  window=""
  sleep 0.1
done
[ -n "$window" ] || fail "no viewable window \"Zephalt\" within 30 s"
info="$(xwininfo -id "$window")"
width="$(awk '/Width:/ {print $2}' <<<"$info")"
height="$(awk '/Height:/ {print $2}' <<<"$info")"
[ "$width" -eq 1040 ] && [ "$height" -eq 720 ] || fail "window is ${width}x${height}, not 1040x720"
echo "window $window on $DISPLAY: ${width}x${height}"

# Let it paint, then keep its picture.
sleep 1
mkdir -p "$gallery"
"$grab" "$gallery/demo-xvfb-window.png" "$window"
echo "screenshot: $gallery/demo-xvfb-window.png"

[ -f "$demo/support/settings.json" ] || fail "no seeded settings in $demo"
[ -f "$demo/support/upload-queue.json" ] || fail "no seeded queue in $demo"
[ -d "$demo/Grandpa's Slides" ] || fail "no \"Grandpa's Slides\" in $demo"
[ -z "$(find "$HOME" -mindepth 1 -print -quit)" ] || fail "files appeared in HOME: $(find "$HOME" -mindepth 1)"

# A second demo start hands over to the running one and leaves its folder alone.
touch "$demo/still here"
timeout 20 "$zephalt" --demo >"$scratch/second.log" 2>&1 || fail "second start exited $?: $(cat "$scratch/second.log")"
[ -f "$demo/still here" ] || fail "the second start deleted the running demo's folder"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended"

# Quitting while the seeded upload runs (it takes ten minutes) ends promptly with status 0.
start=$(date +%s%N)
kill -TERM "$app_pid"
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after SIGTERM"
wait "$app_pid" || status=$?
app_pid=""
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM: $(cat "$scratch/app.log")"
echo "quit after SIGTERM in $elapsed ms, status 0"
[ -z "$(find "$HOME" -mindepth 1 -print -quit)" ] || fail "files appeared in HOME: $(find "$HOME" -mindepth 1)"
echo "PASS"
