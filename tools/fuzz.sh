#!/usr/bin/env bash
# Runs every fuzz harness (tests/fuzz/<name>_fuzz.cpp) under libFuzzer for SECONDS each (default
# 30), in a clang build with AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz, or
# KESTU_FUZZ_BUILD_DIR). Each harness starts from its seeds (written by the harness itself) and
# the corpus it grew before; a finding is saved under <build>/fuzz/findings/<name>/ and ends the
# script with status 1. Only harnesses whose names match FILTER (a grep pattern) run.
# usage: tools/fuzz.sh [SECONDS] [FILTER]
# -h or --help anywhere prints the usage; any other option, or a third argument, is refused.
# Both are answered before anything is configured or built.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: bash tools/fuzz.sh [SECONDS] [FILTER]
Builds the fuzz harnesses (tests/fuzz) with clang, libFuzzer and the sanitizers in build-fuzz/
(KESTU_FUZZ_BUILD_DIR names another folder) and runs each for SECONDS (default 30), only those
whose names match FILTER (a grep pattern) when given. A finding is saved under
build-fuzz/fuzz/findings/NAME/ and ends the script with status 1. bash tools/install-deps.sh fuzz
installs clang.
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
for a in "$@"; do
    case "$a" in
    --* | -[[:alpha:]]*)
        echo "fuzz.sh: ${a@Q} is not an option: fuzz.sh takes SECONDS and FILTER (-h or --help gives the usage)" >&2
        exit 2
        ;;
    esac
done
if [ $# -gt 2 ]; then
    echo "fuzz.sh: ${3@Q} is one argument too many: fuzz.sh takes SECONDS and FILTER (-h or --help gives the usage)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
seconds=${1:-30}
filter=${2:-.}
case "$seconds" in
'' | *[!0-9]*)
    echo "fuzz.sh: SECONDS must be a whole number, not \"$seconds\"" >&2
    exit 2
    ;;
esac
build=${KESTU_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_FUZZ=ON \
    -DKESTU_PROGRAMS=OFF >/dev/null
names=()
for src in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    if echo "$name" | grep -q -e "$filter"; then names+=("$name"); fi
done
targets=()
for name in "${names[@]}"; do targets+=("kestu_fuzz_$name"); done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

failed=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for name in "${names[@]}"; do
    program="$build/tests/kestu_fuzz_$name"
    work="$build/fuzz"
    corpus="$work/corpus/$name"
    findings="$work/findings/$name"
    mkdir -p "$corpus" "$findings" "$work/tmp"
    KESTU_FUZZ_SEEDS="$work/seeds/$name" TMPDIR="$work/tmp" "$program" >/dev/null 2>&1
    dict=()
    [ -f "$work/seeds/$name.dict" ] && dict=(-dict="$work/seeds/$name.dict")
    kept=()
    [ -d "tests/fuzz/regressions/$name" ] && kept=("tests/fuzz/regressions/$name")
    echo "== $name: $seconds s"
    if ! TMPDIR="$work/tmp" "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/" \
        "${dict[@]}" "$corpus" "$work/seeds/$name" "${kept[@]}" 2>"$work/$name.log"; then
        echo "fuzz.sh: $name found a fault; the input is in $findings, the report in $work/$name.log" >&2
        tail -n 40 "$work/$name.log" >&2
        failed=1
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$name.log" | sed "s/^/   /" || true
done
exit $failed
