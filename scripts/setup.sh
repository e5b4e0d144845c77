#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages the game needs to build and run ("play"), to build it for the
# browser ("web"), or everything its tests need ("test": both, and a browser to test in). Only what is
# missing is installed; sudo is used when not running as root.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libsdl2-dev libmpg123-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool imagemagick lame x11-utils)

# The web build; its browser tests add Chromium and Node.js with npm, which count as there when their
# commands are, whichever package brought them.
web_packages=(emscripten python3)
browser_test_packages=(chromium)
command -v node >/dev/null || browser_test_packages+=(nodejs)
command -v npm >/dev/null || browser_test_packages+=(npm)

case "${1:-play}" in
play) packages=("${build_packages[@]}") ;;
web) packages=("${web_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${browser_test_packages[@]}") ;;
*)
    echo "usage: $0 [play|web|test]" >&2
    exit 2
    ;;
esac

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
