#!/usr/bin/env bash
# Builds the release configuration and starts Zephalt, passing every argument through
# (for example: scripts/run.sh --demo).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh app
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target zephalt
exec build/release/Sources/ZephaltApp/zephalt "$@"
