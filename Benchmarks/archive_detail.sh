#!/usr/bin/env bash
# Builds the release benchmarks with the Qt modules and measures the archive detail model over a
# 1,000,000-file catalog beside grep and sort on the same data, in one run (see the program's
# header). The collation locale is en_US.UTF-8 for the tree and for sort alike.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target ArchiveDetailBenchmark >/dev/null
LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 build/bench-ui/Benchmarks/ArchiveDetailBenchmark "${TMPDIR:-/tmp}"
