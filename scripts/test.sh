#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer, and the One
# Definition Rule check of every program: see CMakeLists.txt) and runs every test under ctest,
# with what the tests need around them: the offscreen Qt platform, UTC and the en_US locale, and a
# private D-Bus session with an unlocked gnome-keyring as the Secret Service.
# Extra arguments go to ctest (for example: scripts/test.sh -R Catalog).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEPHALT_SANITIZE=ON -DZEPHALT_TESTS=ON -DZEPHALT_ODR_CHECK=ON >/dev/null
cmake --build build/test

export QT_QPA_PLATFORM=offscreen TZ=UTC LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
# A throwaway home keeps the keyring and XDG folders of the tests away from the user's own.
export HOME="$PWD/build/test/home" XDG_DATA_HOME="$PWD/build/test/home/.local/share"
rm -rf "$HOME" && mkdir -p "$XDG_DATA_HOME"
exec dbus-run-session -- bash -c '
  eval "$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  ctest --test-dir build/test --output-on-failure --timeout 900 -j "$(nproc)" "$@"
' ctest "$@"
