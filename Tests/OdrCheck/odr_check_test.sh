#!/usr/bin/env bash
# Checks the One Definition Rule check of the build (cmake/odr_link.sh) on a small program of its
# own, compiled and linked the way the build compiles and links every program with the check on:
# `odr_check_test.sh <c++ compiler> <odr_link.sh> <work folder>`.
#   - main.cpp + first.cpp + second.cpp (from a static library, as the project's libraries are
#     linked): two different classes fixture::ScopedName; the link must fail and name the rule and
#     both files, and leave no program behind;
#   - main.cpp + first.cpp + agreeing.cpp: the same class defined alike twice; the link must pass
#     and the program run.
set -euo pipefail
compiler=$1
launcher=$2
work=$3
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
cd "$work"
for source in main first second agreeing; do
  "$compiler" -std=c++20 -O0 -flto -ffat-lto-objects -c "$here/$source.cpp" -o "$source.o"
done
ar qc libsecond.a second.o

if "$launcher" "$work" "$compiler" -fno-lto main.o first.o libsecond.a -o violating 2>violating.log; then
  echo "FAIL: the program with two definitions of fixture::ScopedName linked" >&2
  exit 1
fi
for expected in "violates the C++ One Definition Rule" "first.cpp" "second.cpp"; do
  if ! grep -qF "$expected" violating.log; then
    echo "FAIL: the refused link does not say \"$expected\"; it says:" >&2
    cat violating.log >&2
    exit 1
  fi
done
if [ -e violating ]; then
  echo "FAIL: the refused link left a program behind" >&2
  exit 1
fi

if ! "$launcher" "$work" "$compiler" -fno-lto main.o first.o agreeing.o -o agreeing 2>agreeing.log; then
  echo "FAIL: the program with one definition of fixture::ScopedName did not link:" >&2
  cat agreeing.log >&2
  exit 1
fi
./agreeing
echo "The check refuses two definitions of one class and passes one"
