#!/usr/bin/env bash
# Installs what is missing, builds Tarn with its tests and runs every test.
# TARN_BUILD_DIR and extra CMake arguments select another build (the sanitizer run of CI).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${TARN_BUILD_DIR:-build}
# A new build folder uses Ninja when it is installed: it compiles a program's sources while the
# library links, where make waits. A folder keeps the generator it was made with.
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# Each stage says how long it took: CI has a time to keep to on two cores.
start=$SECONDS
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
echo "-- $build: configured and built in $((SECONDS - start)) s"
start=$SECONDS
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
echo "-- $build: tests ran in $((SECONDS - start)) s"
exit "$status"
