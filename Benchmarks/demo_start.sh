#!/usr/bin/env bash
# Builds the release benchmarks and times, in one run and in alternating fresh processes, the
# smallest Qt window and the demo start (delete and seed the demo folder, make the model and the
# scene) to their first painted window on a virtual X display (Xvfb), target at most 300 ms for
# the demo; then demo mode's file work (the sample folder of "--demo-analyze", target 50 ms).
#   Benchmarks/demo_start.sh [ROUNDS]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-15}"
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target DemoStartBenchmark DemoBenchmark >/dev/null

scratch="$(mktemp -d)"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"

bench=build/bench-ui/Benchmarks/DemoStartBenchmark
for _ in $(seq "$rounds"); do
  "$bench" minimal >>"$scratch/minimal"
  "$bench" demo >>"$scratch/demo"
done

summary() {  # label file column target
  sort -n -k"$3" "$2" | awk -v label="$1" -v column="$3" -v target="$4" '
    { values[NR] = $column }
    END { printf "%-44s best %7.2f ms, median %7.2f ms over %d runs%s\n", label, values[1], values[int((NR + 1) / 2)], NR, target }'
}
echo "first painted window on $DISPLAY (Xvfb), from the start of main:"
summary "minimal Qt window (1040 x 720)" "$scratch/minimal" 1 ""
summary "demo start (delete, seed, model, window)" "$scratch/demo" 1 " (target at most 300 ms)"
summary "  of which Demo::makeApp" "$scratch/demo" 2 ""
summary "  of which the scene (window not shown)" "$scratch/demo" 3 ""
echo
build/bench-ui/Benchmarks/DemoBenchmark "$scratch/runtime" 20
