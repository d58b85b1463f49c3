#!/usr/bin/env bash
# Builds the release benchmarks and measures the local store beside the catalog codec alone:
# construction over 200 catalogs of 10,000 files and a queue of 100 uploads, and save of a
# 1,000,000-file record. Needs about 1 GB of free space in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=OFF >/dev/null
cmake --build build/bench --target LocalStoreBenchmark >/dev/null
dir="$(mktemp -d "${TMPDIR:-/tmp}/zephalt-store-benchmark.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
build/bench/Benchmarks/LocalStoreBenchmark load "$dir/load"
build/bench/Benchmarks/LocalStoreBenchmark save "$dir/save"
