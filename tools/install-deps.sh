#!/usr/bin/env bash
# Installs what the build and the tests need, from the distribution's packages; with the
# argument "fuzz", also clang for the fuzz harnesses (tools/fuzz.sh). -h or --help prints the
# usage, and any other argument is refused, before anything is looked up or installed; so is a
# system without apt-get or dpkg-query (status 2).
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: bash tools/install-deps.sh [fuzz]
Installs the distribution's packages that the build and the tests need and are missing, with
apt-get (through sudo when not run as root); with "fuzz", clang for tools/fuzz.sh too. Nothing is
done when they are all there.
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
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ "$1" != fuzz ]; }; then
    refused=$1 why="is not an option"
    [ "$1" = fuzz ] && refused=$2 why="is one argument too many"
    echo "install-deps.sh: ${refused@Q} $why: install-deps.sh takes no argument but \"fuzz\" (-h or --help gives the usage)" >&2
    exit 2
fi

# The packages are Debian's, looked up with dpkg-query and installed with apt-get: on a system
# without them the script says so and what to do, before anything is tried.
lacking=()
for tool in apt-get dpkg-query; do
    command -v "$tool" >/dev/null 2>&1 || lacking+=("$tool")
done
if [ ${#lacking[@]} -gt 0 ]; then
    echo "install-deps.sh: this system has no ${lacking[0]}${lacking[1]:+ and no ${lacking[1]}} (the script installs Debian's packages with apt-get and dpkg-query): install what the build needs with this system's own packages, as README.md's \"Other systems\" says" >&2
    exit 2
fi

packages=(
    cmake g++ make pkg-config python3 nasm clang-format
    libsdl2-dev liblodepng-dev libstb-dev libfreetype-dev fonts-dejavu-core
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    libgtest-dev
)
if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
