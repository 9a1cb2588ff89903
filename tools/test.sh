#!/usr/bin/env bash
# Installs what is missing (where apt-get is; elsewhere it goes on with what is installed),
# builds everything and runs the tests of every label but bench. The build folder is
# KESTU_BUILD_DIR, else build/. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, else one a
# core; the tests run CTEST_PARALLEL_LEVEL at once, else as many as the build's jobs.
# -h or --help prints the usage; any other argument is refused. Both are answered before
# anything is installed, configured or built, as is a build folder whose tests are off.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: bash tools/test.sh [-h | --help]
Installs what is missing (with apt-get; a system without it goes on with what is installed),
configures and builds everything in build/ (KESTU_BUILD_DIR names another folder) and runs the
unit, DOS-program and end-to-end tests; it takes no other arguments.
  CMAKE_BUILD_PARALLEL_LEVEL=N  build with N jobs (one a core when unset)
  CTEST_PARALLEL_LEVEL=N        run N tests at once (as many as the build's jobs when unset)
  KESTU_BUILD_DIR=FOLDER        build and test in FOLDER instead of build/
The benchmarks (label bench) are left out: ctest --test-dir build -L bench runs them.
A build folder configured with -DKESTU_TESTS=OFF has no tests: the script says so and ends with
status 1 before anything is done (cmake -S . -B build -DKESTU_TESTS=ON turns them on again).
Once built, one test or one suite runs on its own:
  ctest --test-dir build -R 'Hall\.' --output-on-failure     (a suite: the tests named Hall.*)
  ctest --test-dir build -R '^Hall\.EveryOpenOrReadThatFailsLosesNoPlaceAndEveryLineIsTrue$'
  ctest --test-dir build -L unit                              (a label, as below)
The labels: unit, dos and e2e (the three kinds of test), fuzz (the fuzz harnesses' replays),
one_process (the unit program as one process, also unit), corpus (the saved games' long sweep,
also e2e) and bench; this script runs every label but bench.
TEXT
}

for a in "$@"; do
    case "$a" in
    -h | --help)
        usage
        exit 0
        ;;
    esac
done
if [ $# -gt 0 ]; then
    echo "test.sh: ${1@Q} is not an option: test.sh takes no arguments but -h or --help (one test runs as ctest --test-dir build -R NAME)" >&2
    exit 2
fi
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
build=${KESTU_BUILD_DIR:-build}
# A build folder configured with -DKESTU_TESTS=OFF keeps the setting in its cache, and so has no
# tests to build or run until it is configured with them on: said here, before anything is done.
# The setting is off for the values that CMake takes as false.
setting=""
if [ -r "$build/CMakeCache.txt" ]; then
    while IFS= read -r entry || [ -n "$entry" ]; do
        if [[ "$entry" =~ ^KESTU_TESTS:[A-Za-z]*= ]]; then setting=$entry; fi
    done <"$build/CMakeCache.txt"
fi
if [ -n "$setting" ]; then
    value=${setting#*=}
    case "${value^^}" in
    "" | 0 | OFF | NO | FALSE | N | IGNORE | NOTFOUND | *-NOTFOUND)
        printf -v folder '%q' "$build"
        line="test.sh: the tests are off in the build folder $folder (KESTU_TESTS=$value in its"
        line+=" CMakeCache.txt), so there are none to run: cmake -S . -B $folder"
        line+=" -DKESTU_TESTS=ON, from the clone's folder, turns them on; then run test.sh again"
        echo "$line" >&2
        exit 1
        ;;
    esac
fi
source "./tools/install_step.sh"
install_step test.sh .
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -LE bench --output-on-failure --timeout 300 -j "$tests"
