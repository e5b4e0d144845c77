#!/usr/bin/env bash
# Cross-builds the game for arm64 Linux (Raspberry Pi OS, the Linux of ARM Chromebooks) on an amd64 Debian
# and tests it here under qemu-user: the unit, system, os, platform and package tests, the game's
# end-to-end tests in a window on this machine's own Xvfb and on headless sway (the display servers, the
# tools that drive them and the screenshots stay native; only the game is emulated), then the arm64 Debian package checked as the amd64 one is (lintian,
# its dependencies, the menu entry) and, with root, installed into a fresh arm64 root of this machine's
# release (Debian 12 in CI) and played there (scripts/package-check.sh bookworm arm64).
#   scripts/arm64.sh           all of that
#   scripts/arm64.sh build     only the build and its tests (scripts/test.sh's stage)
#   scripts/arm64.sh package   only the package's checks (CI's stage, after scripts/test.sh)
#   KORVANDEL_WERROR=ON        warnings in the project's own code are errors (CI sets it)
#   KORVANDEL_JOBS             parallel jobs (default 4)
# Under emulation the game plays the same game, several times slower: the tests that time it against the
# clock say so and skip ("under emulation"), nothing else is loosened. The arm64 root's first debootstrap is
# kept in build-arm64/fresh-root-cache/, so later runs start from it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-test}"
case "$mode" in
test | build | package) ;;
*)
    echo "usage: $0 [test|build|package]" >&2
    exit 2
    ;;
esac
jobs="${KORVANDEL_JOBS:-4}"

# Where it cannot run here, it says why on its last line and in build-logs/arm64-skipped.txt (for
# scripts/test.sh's closing line), and ends with status 3.
mkdir -p build-logs
rm -f build-logs/arm64-skipped.txt
cannot() {
    echo "$1" >build-logs/arm64-skipped.txt
    echo "arm64.sh: $1" >&2
    exit 3
}
host="$(dpkg --print-architecture 2>/dev/null || echo "not Debian")"
[ "$host" = amd64 ] || cannot "it cross-builds on an amd64 Debian, and this machine is $host"
scripts/setup.sh arm64 ||
    cannot "Debian's cross packages for arm64 could not be installed (scripts/setup.sh arm64 says why above)"
out=build-arm64
timed() {
    local begun=$SECONDS
    "$@"
    echo "arm64.sh: $((SECONDS - begun)) s: $*"
}

# The build and its tests: through the toolchain file's emulator (CMAKE_CROSSCOMPILING_EMULATOR), the
# game's end-to-end tests through the same (tests/e2e/qemu_mode.py). No benchmarks: their figures under
# emulation would say nothing about an arm64 machine.
build_and_test() {
    cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_BENCH=OFF \
        -DKORVANDEL_WERROR="${KORVANDEL_WERROR:-OFF}" >/dev/null
    timed cmake --build "$out" -j "$jobs"
    # Every test of the arm64 programs; the configure's and the scripts' tests are this machine's own.
    timed ctest --test-dir "$out" --output-on-failure -j "$jobs" -LE "e2e|configure|scripts"
    # On X11, and on headless sway as an ARM Chromebook's Linux runs under Wayland.
    timed ctest --test-dir "$out" --output-on-failure -j "$jobs" -L '^e2e$'
    timed ctest --test-dir "$out" --output-on-failure -j "$jobs" -L '^e2e-wayland$'
}

# The package, checked, then installed and played in a fresh arm64 root (which needs root: debootstrap,
# chroot); as another user, only checked.
check_package() {
    if [ "$(id -u)" -eq 0 ]; then
        # The package names the libraries of the release it is built on: the root is of that release.
        local suite
        suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
        FRESH_ROOT_CACHE="$PWD/$out/fresh-root-cache" KORVANDEL_JOBS="$jobs" \
            timed scripts/package-check.sh "$suite" arm64
        return
    fi
    local package
    package="$(KORVANDEL_JOBS="$jobs" scripts/package.sh arm64)"
    echo "arm64.sh: $package, $(stat -c %s "$package") bytes; Depends: $(dpkg-deb -f "$package" Depends)"
    lintian "$package"
    echo "arm64.sh: the package was not installed into an arm64 root: that needs root"
}

[ "$mode" = package ] || build_and_test
[ "$mode" = build ] || check_package
