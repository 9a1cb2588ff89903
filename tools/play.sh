#!/usr/bin/env bash
# Installs what is missing (where apt-get is; elsewhere it goes on with what is installed),
# configures and builds kestu-standalone with its asset pack, then starts the game. Arguments
# are passed on to the program; KESTU_NAME=value arguments are settings and may stand anywhere
# (they are put into the environment, as are the KESTU_ variables already set). -h or --help
# anywhere, another option for the game folder, or an argument after the game folder that is
# not a setting is answered before anything is built. The build folder is KESTU_BUILD_DIR, else
# build/; the build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, else one a core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${KESTU_BUILD_DIR:-$root/build}

usage() {
    cat <<'TEXT'
usage: bash tools/play.sh [GAME_FOLDER] [KESTU_NAME=value ...]
Installs what is missing (with apt-get; a system without it goes on with what is installed),
builds kestu-standalone and its asset pack in build/ (KESTU_BUILD_DIR names another folder;
CMAKE_BUILD_PARALLEL_LEVEL=N builds with N jobs, else one a core) and starts the game. The
first argument that is not a setting names the game folder, where the saved games and the hall
of honour go (README.md, "The game folder", says which it is when none is given; a folder
whose name begins with "-" is given as ./-name). KESTU_NAME=value settings may stand anywhere,
and nothing else may follow the game folder; README.md lists them all ("Configuration"). -h,
--help (anywhere): this text.
TEXT
}

args=()
for a in "$@"; do
    if [[ "$a" =~ ^KESTU_[A-Z0-9_]+= ]]; then
        export "${a?}"
    else
        args+=("$a")
    fi
done
# The options, and what is neither the game folder nor a setting, are answered here, before
# anything is installed or built: -h or --help anywhere gives this usage.
for a in "${args[@]}"; do
    case "$a" in
    -h | --help)
        usage
        exit 0
        ;;
    esac
done
if [ ${#args[@]} -gt 0 ] && [[ "${args[0]}" == -* ]]; then
    echo "play.sh: ${args[0]@Q} is not an option and not a game folder (a folder of that name is given as ./NAME)" >&2
    usage >&2
    exit 2
fi
# After the game folder the program takes only settings (KESTU_ and a "=").
for a in "${args[@]:1}"; do
    if [[ "$a" != KESTU_*=* ]]; then
        echo "play.sh: ${a@Q} is not an option and not a setting (the game folder is the first argument that is not a setting; a setting is given as KESTU_NAME=value)" >&2
        usage >&2
        exit 2
    fi
done
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "play.sh: CMAKE_BUILD_PARALLEL_LEVEL=${jobs@Q}: not a number of jobs (a whole number from 1)" >&2
    exit 2
fi
source "$root/tools/install_step.sh"
install_step play.sh "$root"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target kestu-standalone
exec "$build/kestu-standalone" "${args[@]}"
