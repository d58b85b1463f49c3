#!/usr/bin/env bash
# Builds the release benchmarks, generates test trees under build/bench/disk-scan, and prints the
# whole-disk scan's wall time beside `du -sk` on the same warm tree (median of several alternating
# runs, whole processes), then the scan's peak memory on trees with more files or more folders.
# The trees are kept for later runs; delete build/bench/disk-scan to regenerate them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=OFF >/dev/null
cmake --build build/bench --target DiskScanBenchmark >/dev/null
bench=build/bench/Benchmarks/DiskScanBenchmark
trees=build/bench/disk-scan
runs=${RUNS:-7}

tree() {  # name files leafFolders
  [ -d "$trees/$1" ] || { mkdir -p "$trees" && "$bench" generate "$trees/$1.tmp" "$2" "$3" && mv "$trees/$1.tmp" "$trees/$1"; }
}
tree files200k 200000 2000
tree files400k 400000 2000
tree folders4k 200000 4000

seconds() {  # command... → wall seconds of one run
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

root="$trees/files200k"
du -sk "$root" >/dev/null; "$bench" scan "$root" >/dev/null  # warm the cache
ours=() theirs=()
for _ in $(seq "$runs"); do
  theirs+=("$(seconds du -sk "$root")")
  ours+=("$(seconds "$bench" scan "$root")")
done
du_s=$(printf '%s\n' "${theirs[@]}" | median)
scan_s=$(printf '%s\n' "${ours[@]}" | median)
echo "200,000 files, 2,220 folders, warm cache, median of $runs runs:"
echo "  du -sk      ${du_s} s"
echo "  scanDisk    ${scan_s} s   (ratio $(echo "scale=2; $scan_s / $du_s" | bc) x du)"
echo "  du -sk reports $(du -sk "$root" | cut -f1) KiB (folders' own blocks included); scanDisk: $("$bench" scan "$root")"

echo "peak memory of one scan (KiB):"
for name in files200k files400k folders4k; do
  rss=$(/usr/bin/time -f %M "$bench" scan "$trees/$name" 2>&1 >/dev/null)
  du_rss=$(/usr/bin/time -f %M du -sk "$trees/$name" 2>&1 >/dev/null | tail -1)
  echo "  $name: scanDisk ${rss}, du -sk ${du_rss}"
done
