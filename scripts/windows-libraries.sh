#!/usr/bin/env bash
# Cross-builds the built-in layer's libraries for 64-bit Windows with mingw-w64, from Debian 12's source
# packages (Debian's patches applied), and GoogleTest for the tests from Debian's /usr/src/googletest
# (libgtest-dev), into one prefix:
#   scripts/windows-libraries.sh PREFIX [SOURCES]
# SOURCES is the folder of the .dsc files (default ../shared/third_party/debian-src, from the project).
# zlib, libpng and giflib are static; SDL2 and libmpg123 are DLLs (libmpg123 is LGPL: a player may swap it).
# Built once: PREFIX keeps a stamp of the sources' sums and of this script, and a later run with the same
# stamp does nothing. The scratch folder PREFIX.work is kept after a failure. Both folders are made here and
# marked, and only a marked folder is ever removed.
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath -m -- "${1:?usage: $0 PREFIX [SOURCES]}")"
sources="$(realpath -- "${2:-$project/../shared/third_party/debian-src}")"
toolchain="$project/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
jobs="${KORVANDEL_JOBS:-4}"

stamp="$( (cat "$sources/SHA256SUMS" "$0" "$toolchain") | sha256sum | cut -d' ' -f1)"
if [ -f "$prefix/.korvandel-libraries" ] && [ "$(cat "$prefix/.korvandel-libraries")" = "$stamp" ]; then
    echo "-- Windows libraries: up to date in $prefix"
    exit 0
fi

mark=.korvandel-windows-libraries
# Removes a folder this script made (it holds the mark), and refuses any other.
remove_own() {
    [ -e "$1" ] || return 0
    if [ ! -f "$1/$mark" ]; then
        echo "windows-libraries: refusing to remove $1: this script did not make it" >&2
        return 1
    fi
    rm -rf -- "$1"
}
# Makes an empty folder, marked as this script's.
make_own() {
    remove_own "$1"
    mkdir -p -- "$1"
    : >"$1/$mark"
}

(cd "$sources" && sha256sum --quiet -c SHA256SUMS)
work="$prefix.work"
make_own "$work"
make_own "$prefix"

# Unpacks one source package with Debian's patches into $work/NAME and prints that folder.
unpack() {
    local dsc
    dsc="$(ls "$sources/$1"_*.dsc)"
    dpkg-source --no-check -x "$dsc" "$work/$1" >/dev/null
    echo "$work/$1"
}

cmake_build() {
    local source="$1" build="$2"
    shift 2
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVANDEL_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    cmake --install "$build" >/dev/null
}

# Compiles the C files given into PREFIX/lib/libNAME.a (for libraries without a build system that knows
# Windows).
static_library() {
    local name="$1" folder="$2"
    shift 2
    local objects=()
    for file in "$@"; do
        "$triple-gcc-posix" -O2 -c "$folder/$file" -o "$folder/${file%.c}.o"
        objects+=("$folder/${file%.c}.o")
    done
    mkdir -p "$prefix/lib" "$prefix/include"
    "$triple-ar" rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

# Keeps a library's licence as PREFIX/share/licences/NAME.txt, for whoever ships it.
licence() {
    mkdir -p "$prefix/share/licences"
    cp "$2" "$prefix/share/licences/$1.txt"
}

echo "-- Windows libraries: zlib"
zlib="$(unpack zlib)"
# Debian's repack has no win32/, which zlib's own CMake file needs: its sources compile as they are.
static_library z "$zlib" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
licence zlib "$zlib/LICENSE"

echo "-- Windows libraries: libpng"
libpng="$(unpack libpng1.6)"
licence libpng "$libpng/LICENSE"
cmake_build "$libpng" "$work/libpng-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"

echo "-- Windows libraries: giflib"
giflib="$(unpack giflib)"
static_library gif "$giflib" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c
cp "$giflib/gif_lib.h" "$prefix/include/"
licence giflib "$giflib/COPYING"

echo "-- Windows libraries: libmpg123"
mpg123="$(unpack mpg123)"
licence libmpg123 "$mpg123/COPYING"
(cd "$mpg123" && ./configure --host="$triple" CC="$triple-gcc-posix" --prefix="$prefix" --enable-shared \
    --disable-static --with-cpu=x86-64 --with-audio=dummy --enable-modules=no --enable-network=no >/dev/null &&
    make -j "$jobs" >/dev/null && make install >/dev/null)

echo "-- Windows libraries: SDL2"
sdl2="$(unpack libsdl2)"
licence SDL2 "$sdl2/LICENSE.txt"
cmake_build "$sdl2" "$work/sdl2-build" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
# Its pkg-config file would rename every main to SDL_main and give the program SDL's WinMain (SDL2main) and
# the GUI subsystem; the game has its own main and chooses its subsystem itself, the tests are console
# programs.
sed -i -e 's/-lmingw32 -mwindows -lSDL2main //' -e 's/ -Dmain=SDL_main//' "$prefix/lib/pkgconfig/sdl2.pc"
if ! grep -q '^Libs: -L${libdir} *-lSDL2 *$' "$prefix/lib/pkgconfig/sdl2.pc" ||
    grep -q 'SDL_main' "$prefix/lib/pkgconfig/sdl2.pc"; then
    echo "windows-libraries: SDL2's pkg-config file still names SDL_main or SDL2main:" >&2
    cat "$prefix/lib/pkgconfig/sdl2.pc" >&2
    exit 1
fi

# GoogleTest, for the unit tests run under wine: Debian ships its source for building it anywhere.
echo "-- Windows libraries: GoogleTest"
cmake_build /usr/src/googletest "$work/googletest-build" -Dgtest_disable_pthreads=OFF

echo "$stamp" >"$prefix/.korvandel-libraries"
remove_own "$work" # kept after a failure, to look into
echo "-- Windows libraries: built into $prefix"
