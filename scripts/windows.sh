#!/usr/bin/env bash
# Builds Korvandel vIvazod for 64-bit Windows on Debian with mingw-w64, on both backends, and writes
# build-windows/korvandel-vivazod-<version>-windows-x64.zip: the game on our layer as korvandel-vivazod.exe
# (a GUI program), the DLLs it needs, the music, a starting hs.txt, README.txt and the licences.
#   scripts/windows.sh          installs what is missing, builds, writes the zip, and tests both builds and
#                               the zip under wine on Xvfb
#   scripts/windows.sh build    only builds and writes the zip
#   scripts/windows.sh bench    builds, then prints the figures of both Windows builds under wine beside
#                               the native Linux build's (which it builds in build-test)
# The layer's libraries are cross-built once from ../shared/third_party/debian-src/ into
# build-windows/libraries (scripts/windows-libraries.sh); the real raylib, a test build never shipped,
# from ../shared/third_party/raylib-4.5.0.tar.gz (or KORVANDEL_RAYLIB_ARCHIVE).
#   KORVANDEL_WERROR=ON         warnings in the project's own code are errors (CI sets it)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-test}"
case "$mode" in
test | build | bench) ;;
*)
    echo "usage: $0 [test|build|bench]" >&2
    exit 2
    ;;
esac
jobs="${KORVANDEL_JOBS:-4}"

# --- What the stage needs from Debian (the benchmarks' native build besides) ---
scripts/setup.sh windows
[ "$mode" != bench ] || scripts/setup.sh play

# --- The libraries, then the game on each backend ---
out=build-windows
mkdir -p "$out"
prefix="$(pwd)/$out/libraries"
scripts/windows-libraries.sh "$prefix"
raylib_archive="$(realpath "${KORVANDEL_RAYLIB_ARCHIVE:-../shared/third_party/raylib-4.5.0.tar.gz}")"

# Configures and builds one Windows tree: windows_build FOLDER ARGS...
windows_build() {
    local tree="$1"
    shift
    cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64-x86_64.cmake" \
        -DKORVANDEL_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_TESTS=ON \
        -DKORVANDEL_BENCH=ON -DKORVANDEL_WERROR="${KORVANDEL_WERROR:-OFF}" "$@" >/dev/null
    cmake --build "$tree" -j "$jobs"
}
windows_build "$out/layer" -DKORVANDEL_BACKEND=PLATFORM
windows_build "$out/raylib" -DKORVANDEL_BACKEND=RAYLIB -DKORVANDEL_RAYLIB_SOURCE="$raylib_archive"

# --- The zip ---
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/layer/CMakeCache.txt")"
name="korvandel-vivazod-$version-windows-x64"
# Scratch folders of this run's own, removed at its end.
scratch="$(mktemp -d "$out/zip.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
stage="$scratch/$name"
mkdir -p "$stage/licences"
rm -f -- "$out/$name.zip"
x86_64-w64-mingw32-strip -o "$stage/korvandel-vivazod.exe" "$out/layer/bin/korvandel.exe"
for dll in SDL2.dll libmpg123-0.dll; do
    x86_64-w64-mingw32-strip -o "$stage/$dll" "$prefix/bin/$dll"
done
cp assets/goodmusic.mp3 assets/hs.txt "$stage/"
cp packaging/windows/README.txt "$stage/README.txt"
cp LICENSE "$stage/licences/korvandel-vivazod.txt"
cp "$prefix"/share/licences/*.txt "$stage/licences/"
# The C and C++ runtimes and winpthreads are linked into the game; their terms come with it.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64-runtime.txt"
# Windows reads these with Notepad: CRLF line ends.
for text in "$stage/README.txt" "$stage"/licences/*.txt; do
    sed -i 's/\r*$/\r/' "$text"
done
echo "-- The DLLs each file imports:"
tools/windows/check-dlls.sh "$stage"
(cd "$scratch" && cmake -E tar cf "$(pwd)/../$name.zip" --format=zip --mtime=2026-12-22 "$name")
echo "-- $out/$name.zip:"
unzip -l "$out/$name.zip"

[ "$mode" = build ] && exit 0

if [ "$mode" = bench ]; then
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM >/dev/null
    cmake --build build-test -j "$jobs" --target bench_pacing bench_startup_game
    python3 tools/windows/bench_wine.py build-test/bench "$out/layer" "$out/raylib"
    exit 0
fi

# --- The tests under wine: every test that applies, in both trees, then the game from the unpacked zip ---
ctest --test-dir "$out/layer" --output-on-failure -j "$jobs"
ctest --test-dir "$out/raylib" --output-on-failure -j "$jobs"
unpacked="$scratch/unpacked"
mkdir -p "$unpacked"
unzip -q -d "$unpacked" "$out/$name.zip"
for test in tests/e2e/test_window.py tests/e2e/test_game.py tests/windows/test_zip.py tests/windows/test_resources.py; do
    KORVANDEL_E2E_MODE=wine KORVANDEL_WINE_PREFIX="$(pwd)/$out/layer/wine" \
        python3 "$test" "$unpacked/$name/korvandel-vivazod.exe" "$unpacked/$name"
done
