#!/usr/bin/env bash
# Builds the release benchmarks and compares `removableFiles()` on a stored archive of a
# 200,000-file tree with `find -printf '%s %T@'` on the same tree, in one run. The tree is the
# folder-scan benchmark's (kept in $ZEPHALT_BENCH_TREE or /tmp/zephalt-scan-tree, made once).
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${ZEPHALT_BENCH_TREE:-/tmp/zephalt-scan-tree}"
if [ ! -d "$tree" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=OFF >/dev/null
  cmake --build build/bench --target FolderScanBenchmark >/dev/null
  build/bench/Benchmarks/FolderScanBenchmark generate "$tree"
fi
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target RemovableFilesBenchmark >/dev/null
build/bench-ui/Benchmarks/RemovableFilesBenchmark "$tree"
