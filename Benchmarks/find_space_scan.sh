#!/usr/bin/env bash
# Builds the release Find-space benchmark (it needs the Qt modules, so it has its own build
# folder) and times the model's whole scan run, from startScan() until the phase is Ready with the
# saved scan written, beside `du -sk` on the same warm trees that disk_scan.sh makes (median of
# several alternating runs, whole processes). Also prints the longest single event the GUI thread
# handled during the runs: the target is 16 ms. Trees are kept in build/bench/disk-scan.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target FindSpaceScanBenchmark DiskScanBenchmark >/dev/null
bench=build/bench-ui/Benchmarks/FindSpaceScanBenchmark
generator=build/bench-ui/Benchmarks/DiskScanBenchmark
trees=build/bench/disk-scan
runs=${RUNS:-7}

tree() {  # name files leafFolders
  [ -d "$trees/$1" ] || { mkdir -p "$trees" && "$generator" generate "$trees/$1.tmp" "$2" "$3" && mv "$trees/$1.tmp" "$trees/$1"; }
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
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }

echo "model's whole scan run (startScan() to Ready, saved scan written, timed inside the program) beside"
echo "du -sk (whole process), warm cache, median of $runs alternating runs:"
for name in files200k files400k folders4k; do
  root="$trees/$name"
  du -sk "$root" >/dev/null; "$bench" "$root" >/dev/null  # warm the cache
  theirs=() runs_s=() process_s=() longest=()
  for _ in $(seq "$runs"); do
    theirs+=("$(seconds du -sk "$root")")
    start=$(date +%s%N); line=$("$bench" "$root"); end=$(date +%s%N)
    process_s+=("$(echo "scale=3; ($end - $start) / 1000000000" | bc)")
    runs_s+=("$(echo "$line" | field seconds)")
    longest+=("$(echo "$line" | field longest_gui_event_ms)")
  done
  du_s=$(printf '%s\n' "${theirs[@]}" | median)
  run_s=$(printf '%s\n' "${runs_s[@]}" | median)
  whole_s=$(printf '%s\n' "${process_s[@]}" | median)
  worst=$(printf '%s\n' "${longest[@]}" | sort -n | tail -1)
  echo "  $name: du -sk ${du_s} s, model run ${run_s} s (ratio $(echo "scale=2; $run_s / $du_s" | bc) x du)," \
       "whole process ${whole_s} s; longest GUI event ${worst} ms over all runs"
  echo "    last run: $line"
done
