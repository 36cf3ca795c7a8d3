#!/usr/bin/env bash
# Installs what is missing, builds Tarn with its tests and runs every test.
# TARN_BUILD_DIR and extra CMake arguments select another build (the sanitizer run of CI).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${TARN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
