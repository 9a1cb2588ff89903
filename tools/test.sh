#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the unit, dos and e2e tests (benchmarks
# are left out). The build folder is KESTU_BUILD_DIR, else build/. The build runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs, else one a core; the tests run CTEST_PARALLEL_LEVEL at once,
# else as many as the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
tests=${CTEST_PARALLEL_LEVEL:-$jobs}
for name in CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
    value=$jobs
    [ "$name" = CTEST_PARALLEL_LEVEL ] && value=$tests
    if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
        echo "test.sh: $name=${value@Q}: not a number of jobs (a whole number from 1)" >&2
        exit 2
    fi
done
bash tools/install-deps.sh
build=${KESTU_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -LE bench --output-on-failure --timeout 300 -j "$tests"
