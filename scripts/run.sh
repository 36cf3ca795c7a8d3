#!/usr/bin/env bash
# Installs what is missing, builds the library and the host program (the test command builds the
# rest) and runs it: with arguments as given, in the folder the script was called from; without,
# its built-in example, then the main job on the sample scene: read tests/data/blocks/sample.env,
# write it back to build/sample-copy.env and show what was written; then scale the sample skinned
# human to 180 cm and 80 kg (read where its rig files are found) and say its stature before and
# after.
set -euo pipefail
# Names given on the command line are the caller's: the program runs where the script was called.
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target tarn_host
if [ $# -gt 0 ]; then
  cd "$caller"
  exec "$root/build/tarn" "$@"
fi
./build/tarn
./build/tarn tests/data/blocks/sample.env build/sample-copy.env
echo "--- build/sample-copy.env"
cat build/sample-copy.env
(cd tests/data/skinscale && ../../../build/tarn --scale 180 80 skinscale_human.env ../../../build/skinscale-scaled.env)
