#!/usr/bin/env bash
# Installs what the build and the tests need, from the distribution's packages; with the
# argument "fuzz", also clang for the fuzz harnesses (tools/fuzz.sh).
set -euo pipefail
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
