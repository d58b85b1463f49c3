#!/usr/bin/env bash
# Builds the release benchmarks (with the Qt models, in build/bench-qt), uses the folder-scan
# benchmark's tree of 200,000 files ($ZEPHALT_BENCH_TREE or /tmp/zephalt-scan-tree, made when
# missing) and a local store holding a complete archive of it ($ZEPHALT_BENCH_STORE or
# /tmp/zephalt-analyze-store, made when missing), warms the cache and compares, in one run:
# `find ROOT -printf '%s %T@ %p\n'`, `scanFolder` alone and `AnalyzeModel::analyze()`. Then one
# summary read over every file and the queue's save of the upload the analysis makes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-qt -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-qt --target FolderScanBenchmark AnalyzeBenchmark >/dev/null
bin=build/bench-qt/Benchmarks
tree="${ZEPHALT_BENCH_TREE:-/tmp/zephalt-scan-tree}"
store="${ZEPHALT_BENCH_STORE:-/tmp/zephalt-analyze-store}"
[ -d "$tree" ] || "$bin/FolderScanBenchmark" generate "$tree"
[ -d "$store/archives" ] || "$bin/AnalyzeBenchmark" prepare "$tree" "$store"

best() {  # best wall time in seconds of five runs of the command
  local best=999999999999 start end t
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
    t=$(( (end - start) / 1000 )); [ "$t" -lt "$best" ] && best=$t
  done
  printf '%d.%06d' $((best / 1000000)) $((best % 1000000))
}

find "$tree" -printf '%s %T@ %p\n' >/dev/null  # warm the cache
echo "find -printf:  $(best find "$tree" -printf '%s %T@ %p\n') s (best of 5 processes)"
"$bin/AnalyzeBenchmark" scan "$tree" "$store" 5 | tee /tmp/zephalt-analyze-scan.txt
"$bin/AnalyzeBenchmark" analyze "$tree" "$store" 5 | tee /tmp/zephalt-analyze-run.txt
scan=$(sed -n 's/^scanFolder: best of [0-9]*: \([0-9.]*\) s/\1/p' /tmp/zephalt-analyze-scan.txt)
run=$(sed -n 's/^analyze: best of [0-9]*: \([0-9.]*\) s/\1/p' /tmp/zephalt-analyze-run.txt)
scanPeak=$(sed -n 's/.*scanFolder: .* peak memory \([0-9.]*\) MB/\1/p' /tmp/zephalt-analyze-scan.txt)
runPeak=$(sed -n 's/^analyze: .* peak memory \([0-9.]*\) MB/\1/p' /tmp/zephalt-analyze-run.txt)
awk -v a="$run" -v s="$scan" 'BEGIN { printf "time ratio analyze / scanFolder:   %.2f (target at most 1.50)\n", a / s }'
awk -v a="$runPeak" -v s="$scanPeak" 'BEGIN { printf "memory ratio analyze / scanFolder: %.2f (target at most 2.00)\n", a / s }'
