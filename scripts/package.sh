#!/usr/bin/env bash
# Builds the game's Debian package into build-package/ and prints the package's path. It is built on the
# built-in layer, with Debian's usual hardening flags, and its dependencies are read from the binary.
#   scripts/package.sh          for this machine
#   scripts/package.sh arm64    cross-built on an amd64 Debian for arm64 (Raspberry Pi OS, ARM Chromebooks'
#                               Linux), into build-package-arm64/, with Debian's cross toolchain and the
#                               release's :arm64 libraries (cmake/aarch64-linux-gnu.cmake)
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-package
cross=()
# dpkg's tools answer for the machine the package is for: its build flags, and dpkg-shlibdeps' libraries.
for_host=()
case "${1:-}" in
"") scripts/setup.sh package >&2 ;;
arm64)
    scripts/setup.sh arm64 >&2
    out=build-package-arm64
    cross=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake")
    for_host=(env CC=aarch64-linux-gnu-gcc dpkg-architecture --host-arch arm64 --force --command)
    ;;
*)
    echo "usage: $0 [arm64]" >&2
    exit 2
    ;;
esac

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$("${for_host[@]}" dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B "$out" "${cross[@]}" -DCMAKE_BUILD_TYPE=None -DKORVANDEL_BACKEND=PLATFORM \
    -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF -DKORVANDEL_INSTALL_BINDIR=games \
    -DCMAKE_C_FLAGS="$cppflags $("${for_host[@]}" dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $("${for_host[@]}" dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$("${for_host[@]}" dpkg-buildflags --get LDFLAGS)" >&2
cmake --build "$out" -j "${KORVANDEL_JOBS:-$(nproc)}" >&2
rm -f "$out"/*.deb
(cd "$out" && "${for_host[@]}" cpack -G DEB) >&2

package="$(ls "$out"/korvandel-vivazod_*.deb)"
echo "$PWD/$package"
