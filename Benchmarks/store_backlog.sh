#!/usr/bin/env bash
# Builds the release benchmarks and measures how long a change from the window waits for the
# store while its writes are behind: a backlog after a failing spell on a disk that takes its
# time, and a write that hangs. Needs about 50 MB of free space in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=OFF >/dev/null
cmake --build build/bench --target StoreBacklogBenchmark >/dev/null
dir="$(mktemp -d "${TMPDIR:-/tmp}/zephalt-backlog-benchmark.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
build/bench/Benchmarks/StoreBacklogBenchmark backlog "$dir"
build/bench/Benchmarks/StoreBacklogBenchmark hang
