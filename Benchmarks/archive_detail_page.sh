#!/usr/bin/env bash
# Builds the release benchmarks with the Qt modules and measures the archive detail page over a
# 1,000,000-file catalog beside grep on the same data, in one run (see the program's header), on
# Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-ui -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCHMARKS=ON -DZEPHALT_QT=ON >/dev/null
cmake --build build/bench-ui --target ArchiveDetailPageBenchmark >/dev/null
QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 build/bench-ui/Benchmarks/ArchiveDetailPageBenchmark "${TMPDIR:-/tmp}"
