#!/usr/bin/env bash
# Clean build time of the test configuration (Debug, AddressSanitizer + UndefinedBehaviorSanitizer,
# tests on), with the compiler cache off so every file is really compiled:
#  - configures a fresh build folder (default build/buildtime; first argument to change it);
#  - builds everything with ninja's default parallelism (set JOBS to change it);
#  - prints the wall time, the CPU time of the compilers and linkers (user and system: compare
#    these when the machine is busy with other work, wall time when it is idle), the load average
#    before the build, and the ten slowest steps from .ninja_log.
# Usage: Benchmarks/build_time.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/buildtime}
jobs=${JOBS:-}

export CCACHE_DISABLE=1
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEPHALT_SANITIZE=ON -DZEPHALT_TESTS=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER= >/dev/null

load=$(cut -d' ' -f1-3 /proc/loadavg)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
TIMEFORMAT='%R %U %S'
# `time` on a group counts the CPU time of every process the build waited for, compilers included.
{ time cmake --build "$build" ${jobs:+-j "$jobs"} >"$log" 2>&1 || { cat "$log"; exit 1; }; } 2>"$log.time"
read -r wall user sys <"$log.time"
rm -f "$log.time"

fmt() { printf '%d:%02d' "$(( ${1%.*} / 60 ))" "$(( ${1%.*} % 60 ))"; }
echo "machine: $(nproc) cores, load average before the build: $load"
echo "clean build of the test configuration: wall $(fmt "$wall") ($wall s), user CPU ${user} s, system CPU ${sys} s"
echo "steps: $(grep -vc '^#' "$build/.ninja_log")"
echo "ten slowest steps (seconds):"
# .ninja_log lines: start-ms end-ms mtime output hash; the file names are shortened to their last
# two path parts so object files of one module read clearly.
grep -v '^#' "$build/.ninja_log" \
  | awk '{ n = split($4, part, "/"); name = n > 1 ? part[n - 1] "/" part[n] : $4
           printf "%8.1f  %s\n", ($2 - $1) / 1000, name }' \
  | sort -rn | head -10
