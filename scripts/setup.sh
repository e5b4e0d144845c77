#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages the game needs to build and run ("play"), or also those its tests
# need ("test"). Only what is missing is installed; sudo is used when not running as root.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libsdl2-dev libmpg123-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool imagemagick lame x11-utils)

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
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
