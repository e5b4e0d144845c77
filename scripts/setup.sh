#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages the game needs to build and run ("play"), or also those its tests
# need ("test"). Only what is missing is installed; sudo is used when not running as root.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libsdl2-dev libmpg123-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool imagemagick lame x11-utils)
# The tests build the real raylib from its release source too: its window and OpenGL needs, and Mesa's
# software OpenGL to draw under Xvfb.
test_packages+=(libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev libgl1-mesa-dri)

packages=("${build_packages[@]}")
if [ "${1:-play}" = "test" ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}), or install sudo, then run this again." >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
