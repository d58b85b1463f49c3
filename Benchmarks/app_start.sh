#!/usr/bin/env bash
# Cold start and idle load of the application beside a minimal Qt Widgets window program, both
# started the same way under one Xvfb: the time from starting the process until its window is
# viewable (xwininfo, polled every 5 ms; the release builds, an empty store in a fresh home folder
# each round), then the processor time each uses over 60 s with its window open and, for the
# application, every timer running.
# Usage: Benchmarks/app_start.sh [rounds]   (default 10)
# ZEPHALT_APP and MINIMAL_WINDOW name other builds of the two programs (nothing is built then).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
if [ -z "${ZEPHALT_APP:-}" ] || [ -z "${MINIMAL_WINDOW:-}" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON >/dev/null
  cmake --build build/bench --target zephalt MinimalWindow >/dev/null
fi
app=${ZEPHALT_APP:-build/bench/Sources/ZephaltApp/zephalt}
minimal=${MINIMAL_WINDOW:-build/bench/Benchmarks/MinimalWindow}

work=$(mktemp -d)
display=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$(( display + 1 )); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset XDG_DATA_HOME WAYLAND_DISPLAY

viewable() {  # title
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\"" 'index($0, t) {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
  done
  return 1
}

# Sets $elapsed to the milliseconds from start to a viewable window of `title`, and $pid.
start() {  # title program
  local home t0 t1
  home=$(mktemp -d "$work/home.XXXXXX")
  t0=$(date +%s%N)
  HOME="$home" "$2" >/dev/null 2>&1 &
  pid=$!
  until viewable "$1"; do sleep 0.005; done
  t1=$(date +%s%N)
  elapsed=$(( (t1 - t0) / 1000000 ))
}

stop() { kill -TERM "$1"; wait "$1" 2>/dev/null || true; }

summary() {  # name values...
  local name=$1; shift
  printf '%s\n' "$@" | sort -n | awk -v n="$name" '{v[NR]=$1} END {printf "%-10s best %4d ms  median %4d ms  (%d rounds)\n", n, v[1], v[int((NR+1)/2)], NR}'
}

app_times=(); minimal_times=()
for _ in $(seq "$rounds"); do
  start Minimal "$minimal"; minimal_times+=("$elapsed"); stop "$pid"
  start Zephalt "$app"; app_times+=("$elapsed"); stop "$pid"
done
echo "cold start to a viewable window:"
summary minimal "${minimal_times[@]}"
summary zephalt "${app_times[@]}"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
start Minimal "$minimal"; minimal_pid=$pid
start Zephalt "$app"; app_pid=$pid
sleep 2
m0=$(ticks "$minimal_pid"); a0=$(ticks "$app_pid")
sleep 60
m1=$(ticks "$minimal_pid"); a1=$(ticks "$app_pid")
hz=$(getconf CLK_TCK)
echo "idle over 60 s, window open (share of one core):"
awk -v d=$((m1 - m0)) -v hz="$hz" 'BEGIN {printf "minimal    %.3f %%\n", d / hz / 60 * 100}'
awk -v d=$((a1 - a0)) -v hz="$hz" 'BEGIN {printf "zephalt    %.3f %%\n", d / hz / 60 * 100}'
stop "$minimal_pid"; stop "$app_pid"
