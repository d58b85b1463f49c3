#!/usr/bin/env bash
# Builds the release benchmarks and times demo mode's file work in a fresh folder of the runtime
# folder (where demo mode keeps its files), else of the temporary folder: the sample folder of
# "--demo-analyze" and the delete-and-seed part of a demo start.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=OFF >/dev/null
cmake --build build/bench --target DemoBenchmark >/dev/null
base="${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}"
dir="$(mktemp -d "$base/zephalt-demo-benchmark.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
echo "in $dir ($(stat -f -c %T "$dir"))"
build/bench/Benchmarks/DemoBenchmark "$dir" "$@"
