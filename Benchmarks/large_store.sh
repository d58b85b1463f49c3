#!/usr/bin/env bash
# Builds the release benchmarks with the Qt modules and measures how long the GUI thread is held
# up with a large store, on Qt's offscreen platform (see LargeStoreBenchmark.cpp): for a store of
# 200,000 and one of 1,000,000 files (catalogs of 200,000 files stored one object per file and of
# that many files in bundles, and a paused upload of that many files),
#   - the bare decode of the catalogs and start-up to the first painted window, in alternating
#     fresh processes (target: start-up at most 1.5 x the bare decode), with their peak memory;
#   - the longest GUI pass of every action (target at most 100 ms) and the GUI time per progress
#     report (target at most 2 ms), beside a plain cp of the queue file and of the big catalog;
#   - how long the big archive's removal sheet takes to count the files still on disk, and moving
#     them to the Trash until its sheet closes (the files are written into its folder, sparse,
#     before each round; the Trash is one inside the scratch folder).
# Needs about 2 GB and 3 million free inodes in the temporary folder and takes 30 to 60 minutes.
#   Benchmarks/large_store.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target LargeStoreBenchmark >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zephalt-large-store.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
export QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 XDG_RUNTIME_DIR="$scratch/runtime"
bench=build/bench-ui/Benchmarks/LargeStoreBenchmark

best() {  # file column
  sort -n -k"$2" "$1" | head -n1 | awk -v c="$2" '{print $c}'
}
most() {  # file column
  sort -n -k"$2" "$1" | tail -n1 | awk -v c="$2" '{print $c}'
}

for files in 200000 1000000; do
  dir="$scratch/store-$files"
  "$bench" prepare "$dir" "$files"
  for _ in $(seq "$rounds"); do
    "$bench" decode "$dir" >>"$scratch/decode-$files"
    "$bench" start "$dir" 2>/dev/null >>"$scratch/start-$files"
  done
  decode=$(best "$scratch/decode-$files" 1)
  start=$(best "$scratch/start-$files" 1)
  echo "start-up, best of $rounds fresh processes:"
  printf '  %-44s %8.1f ms, peak memory %s MB\n' "bare decode of the catalogs" "$decode" \
    "$(most "$scratch/decode-$files" 2)"
  printf '  %-44s %8.1f ms = %.2f x the bare decode (target at most 1.5), peak memory %s MB\n' \
    "first painted window" "$start" "$(awk -v s="$start" -v d="$decode" 'BEGIN {print s / d}')" \
    "$(most "$scratch/start-$files" 3)"
  printf '  %-44s %8.1f ms\n' "longest GUI pass in the 3 s after it" "$(best "$scratch/start-$files" 2)"
  "$bench" actions "$dir" "$rounds" 2>/dev/null
  echo
  rm -rf "$dir"
done
