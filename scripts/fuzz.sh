#!/usr/bin/env bash
# Builds the fuzz targets under clang and libFuzzer and runs each for its bounded time, as many at
# once as there are cores. Every target runs to its end; the run fails if any of them failed (a
# crash, hang, leak or sanitizer report). Each target's count of runs is shown, and a failed one's
# last lines.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${TARN_FUZZ_BUILD_DIR:-build-fuzz}

# name | wall limit (s) | fuzzing time (s) | time per input (s) | seed folders under tests/data |
# further libFuzzer options. The times make CI's smoke run; raise them for a longer search.
targets=(
  "lexer_fuzz|60|20|10|lexer"
  "psurf_fuzz|60|20|10|psurf"
  "nodefile_fuzz|60|15|10|"
  "pointer_text_fuzz|45|15|10|"
  "tamsel_fuzz|45|15|10|tamsel"
  "env_fuzz|45|15|10|envfuzz"
  "writer_fuzz|45|15|10|writerfuzz"
  "motion_fuzz|45|15|10|motionfuzz motion"
  "channelfile_fuzz|45|15|10|channelfile"
  "asmxml_fuzz|45|15|10|asmxml"
  "posture_fuzz|45|15|10|"
  "human_motion_fuzz|45|15|10|"
  "handshape_fuzz|45|15|10|handshapes"
  "lifetime_fuzz|75|30|30|lifetime|-entropic=0"
  "gjk_fuzz|45|15|10|"
  "anthro_answer_fuzz|45|15|10|"
  "anthro_scale_fuzz|45|15|10|"
  "cal3d_fuzz|45|15|10|skin"
  "rig_fuzz|45|15|10|skin/rigfuzz"
  "rig_files_fuzz|45|15|10|skin/fuzz_rig_files"
  "skin_scale_fuzz|45|15|10|"
)

names=()
for entry in "${targets[@]}"; do
  names+=("${entry%%|*}")
done
# A build that already has the fuzz targets (CI's sanitizer build) is used as it is.
if ! grep -q '^TARN_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARN_FUZZ=ON -DTARN_TESTS=OFF -DTARN_BENCH=OFF || exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${names[@]}" || exit 1

logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"

run_one() {
  local name=$1 limit=$2 seconds=$3 per_input=$4 seeds=$5 options=$6
  local corpus="$build/corpus/$name" dirs=()
  mkdir -p "$corpus"
  for seed in $seeds; do
    dirs+=("tests/data/$seed")
  done
  # shellcheck disable=SC2086  # the options are words of their own
  timeout "$limit" "$build/fuzz/$name" -max_total_time="$seconds" -timeout="$per_input" $options \
    -artifact_prefix="$build/$name-" "$corpus" "${dirs[@]}" >"$logs/$name.log" 2>&1
  echo $? >"$logs/$name.status"
}

slots=$(nproc)
start=$SECONDS
for entry in "${targets[@]}"; do
  IFS='|' read -r name limit seconds per_input seeds options <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do
    wait -n
  done
  run_one "$name" "$limit" "$seconds" "$per_input" "$seeds" "$options" &
done
wait
echo "-- fuzz targets ran in $((SECONDS - start)) s"

failed=()
for name in "${names[@]}"; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "none")
  echo "--- $name (exit $status)"
  if [ "$status" = 0 ]; then
    grep -E "^Done [0-9]+ runs" "$logs/$name.log" | tail -n 1
  else
    tail -n 40 "$logs/$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (full logs in $logs)"
  exit 1
fi
