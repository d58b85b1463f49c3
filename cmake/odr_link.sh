#!/usr/bin/env bash
# The linker launcher of a build with ZEPHALT_ODR_CHECK:
#   odr_link.sh <build folder> <compiler> <link arguments…>
#
# Beside the link of a program it merges the GCC intermediate code that the program's own objects
# and archives carry (-flto -ffat-lto-objects) in one incremental link-time-optimisation link: the
# code is read and merged, no machine code is generated (-r). GCC compares there, with
# -Werror=odr, the definitions of every class, struct and enum that two translation units share by
# name, so two different definitions of one name in one program (which the linker would otherwise
# resolve by keeping one copy of their inline functions for both) fail the link, naming both
# places, and the program is deleted. Objects and archives from outside the build folder (the
# system's libraries) carry no such code and are left out: with them the merge would generate
# code. The link it was given uses the objects' ordinary machine code (-fno-lto); it runs at the
# same time as the check, which takes longer, so the check adds little to the build's last links.
set -uo pipefail

build=$(realpath "$1")
compiler=$2
shift 2

output=""
inputs=()
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    output=$argument
  elif [[ $argument == *.o || $argument == *.a ]]; then
    [[ $(realpath -m "$argument") == "$build"/* ]] && inputs+=("$argument")
  elif [[ $argument == @* ]]; then
    echo "odr_link.sh: response files are not supported ($argument)" >&2
    exit 2
  fi
  previous=$argument
done

check=""
if [ ${#inputs[@]} -gt 0 ]; then
  "$compiler" -flto -r -nostdlib -Wodr -Werror=odr -o /dev/null "${inputs[@]}" &
  check=$!
fi
"$compiler" "$@"
linked=$?
if [ -n "$check" ] && ! wait "$check"; then
  [ -n "$output" ] && rm -f "$output"
  echo "odr_link.sh: the One Definition Rule check of ${output:-the program} failed (see above)" >&2
  exit 1
fi
exit "$linked"
