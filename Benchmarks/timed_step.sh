#!/usr/bin/env bash
# Compiler and linker launcher of Benchmarks/build_time.sh: runs one build step and appends a line
# "<wall s> <user s> <system s> <output file>" to the file named by ZEPHALT_STEP_LOG. CPU seconds
# of a step hardly change with other work on the machine, so they rank files even when it is busy.
out=unknown
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
exec /usr/bin/time -a -o "${ZEPHALT_STEP_LOG:?}" -f "%e %U %S $out" "$@"
