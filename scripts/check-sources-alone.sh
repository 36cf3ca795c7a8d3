#!/usr/bin/env bash
# Each library source compiles on its own, as it does with the unity build off: a unity unit can
# hide a header that one of its sources needs and another brings. Front end only (-fsyntax-only),
# from the compile commands of a build configured with the unity build off; the generated parsers
# come from that build. Usage: scripts/check-sources-alone.sh [build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sources}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTARN_UNITY=OFF -DTARN_TESTS=OFF -DTARN_BENCH=OFF \
  >/dev/null
# The parsers bison generates are headers of some sources.
for parser in psurfParser tamselParser; do
  make -s -C "$dir" -f CMakeFiles/tarn.dir/build.make "generated/$parser.cpp" >/dev/null 2>&1 || true
done
python3 - "$dir/compile_commands.json" <<'PY'
import json, os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

entries = [e for e in json.load(open(sys.argv[1])) if "/header_check/" not in e["file"]]

def check(entry):
    run = subprocess.run(entry["command"] + " -fsyntax-only", shell=True, cwd=entry["directory"],
                         capture_output=True, text=True)
    return entry["file"], run.returncode, run.stderr

failed = 0
with ThreadPoolExecutor(os.cpu_count()) as pool:
    for name, code, errors in pool.map(check, entries):
        if code != 0:
            failed += 1
            print(f"{name} does not compile on its own:\n{errors}", file=sys.stderr)
print(f"{len(entries) - failed} of {len(entries)} library sources compile on their own")
sys.exit(1 if failed else 0)
PY
