#!/usr/bin/env bash
# Clean build time of the test configuration (Debug, AddressSanitizer + UndefinedBehaviorSanitizer,
# tests on), with the compiler cache off so every file is really compiled:
#  - configures a fresh build folder (default build/buildtime; first argument to change it);
#  - builds everything with ninja's default parallelism (set JOBS to change it);
#  - prints the wall time, the CPU time of the compilers and linkers (user and system: compare
#    these when the machine is busy with other work, wall time when it is idle), the load average
#    before and after the build, and the ten slowest steps by CPU time, with their wall time.
# Extra cmake options may follow the folder, for example -DZEPHALT_PCH=OFF.
# Usage: Benchmarks/build_time.sh [build-folder [cmake options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/buildtime}
shift || true
jobs=${JOBS:-}
launcher=$PWD/Benchmarks/timed_step.sh

export CCACHE_DISABLE=1
rm -rf "$build"
mkdir -p "$build"
export ZEPHALT_STEP_LOG=$PWD/$build/steps.log
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEPHALT_SANITIZE=ON -DZEPHALT_TESTS=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" "$@" >/dev/null
: >"$ZEPHALT_STEP_LOG"

load=$(cut -d' ' -f1-3 /proc/loadavg)
log=$(mktemp)
trap 'rm -f "$log" "$log.time"' EXIT
TIMEFORMAT='%R %U %S'
# `time` on a group counts the CPU time of every process the build waited for, compilers included.
{ time cmake --build "$build" ${jobs:+-j "$jobs"} >"$log" 2>&1 || { cat "$log"; exit 1; }; } 2>"$log.time"
read -r wall user sys <"$log.time"

fmt() { printf '%d:%02d' "$(( ${1%.*} / 60 ))" "$(( ${1%.*} % 60 ))"; }
echo "machine: $(nproc) cores, load average before the build: $load, after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "clean build of the test configuration: wall $(fmt "$wall") ($wall s), user CPU ${user} s, system CPU ${sys} s"
echo "steps: $(grep -vc '^#' "$build/.ninja_log")"
echo "ten slowest steps (CPU seconds, user + system; wall seconds):"
# Step lines: wall user system output. The file names are shortened to their last two path parts
# so object files of one module read clearly; a unity batch keeps its target's folder in front.
grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ ' "$ZEPHALT_STEP_LOG" \
  | awk '{ n = split($4, part, "/"); name = n > 1 ? part[n - 1] "/" part[n] : $4
           if (n > 2 && part[n - 1] == "Unity") name = part[n - 2] "/" name
           printf "%8.1f %8.1f  %s\n", $2 + $3, $1, name }' \
  | sort -rn | head -10
