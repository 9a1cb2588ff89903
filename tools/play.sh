#!/usr/bin/env bash
# Installs what is missing, configures and builds kestu-standalone with its asset pack, then
# starts the game. Arguments are passed on to the program; KESTU_NAME=value arguments are
# settings and may stand anywhere (they are put into the environment, as are the KESTU_
# variables already set). The build folder is KESTU_BUILD_DIR, else build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${KESTU_BUILD_DIR:-$root/build}
args=()
for a in "$@"; do
    if [[ "$a" =~ ^KESTU_[A-Z0-9_]+= ]]; then
        export "${a?}"
    else
        args+=("$a")
    fi
done
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target kestu-standalone
exec "$build/kestu-standalone" "${args[@]}"
