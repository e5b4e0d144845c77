#!/usr/bin/env bash
# Builds the game's Debian package into build-package/ and prints the package's path. It is built on the
# built-in layer, with Debian's usual hardening flags, and its dependencies are read from the binary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package >&2

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DKORVANDEL_BACKEND=PLATFORM \
    -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF -DKORVANDEL_INSTALL_BINDIR=games \
    -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cmake --build build-package -j "$(nproc)" >&2
rm -f build-package/*.deb
(cd build-package && cpack -G DEB) >&2

package="$(ls build-package/korvandel-vivazod_*.deb)"
echo "$PWD/$package"
