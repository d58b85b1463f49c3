#!/usr/bin/env bash
# Builds the release wizard benchmark (it needs the Qt modules, so it shares the Qt benchmarks'
# build folder) and prints how long the first-run wizard takes to build and first paint on the
# offscreen platform. Target: 200 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target WizardBenchmark >/dev/null
QT_QPA_PLATFORM=offscreen exec taskset -c 0 build/bench-ui/Benchmarks/WizardBenchmark "$@"
