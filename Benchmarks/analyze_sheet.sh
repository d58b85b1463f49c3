#!/usr/bin/env bash
# Builds the release benchmarks (with the Qt interface, in build/bench-qt), uses the folder-scan
# benchmark's tree of 200,000 files ($ZEPHALT_BENCH_TREE or /tmp/zephalt-scan-tree, made when
# missing) and an empty store of its own, and times how long the analysis sheet takes to follow
# a click on one of its options (target: under 150 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-qt -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-qt --target FolderScanBenchmark AnalyzeSheetBenchmark >/dev/null
bin=build/bench-qt/Benchmarks
tree="${ZEPHALT_BENCH_TREE:-/tmp/zephalt-scan-tree}"
[ -d "$tree" ] || "$bin/FolderScanBenchmark" generate "$tree"
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
"$bin/AnalyzeSheetBenchmark" "$tree" "$store" 10
