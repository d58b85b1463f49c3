#!/usr/bin/env bash
# Builds the release treemap benchmark (it needs the Qt modules, so it has its own build folder)
# and prints the time of `squarify` over 1,000,000 values and of one hover frame of the treemap
# view at 1920 x 1080 over two scans of about 1,000,000 folders. Targets: 200 ms and 16 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target TreemapBenchmark >/dev/null
QT_QPA_PLATFORM=offscreen exec taskset -c 0 build/bench-ui/Benchmarks/TreemapBenchmark "$@"
