#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the unit, dos and e2e tests (benchmarks
# are left out). The build folder is KESTU_BUILD_DIR, else build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${KESTU_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -LE bench --output-on-failure --timeout 300 -j "$(nproc)"
