#!/usr/bin/env bash
# Installs what is missing, builds Tarn and runs the host program: with arguments as given; without,
# its built-in example, then the main job on the sample scene: read tests/data/blocks/arm.env, write it
# back to build/arm-copy.env and show what was written; then scale the sample skinned human to 180 cm
# and 80 kg (read where its rig files are found) and say its stature before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ $# -gt 0 ]; then
  exec ./build/tarn "$@"
fi
./build/tarn
./build/tarn tests/data/blocks/arm.env build/arm-copy.env
echo "--- build/arm-copy.env"
cat build/arm-copy.env
(cd tests/data/skinscale && ../../../build/tarn --scale 180 80 skinscale_human.env ../../../build/skinscale-scaled.env)
