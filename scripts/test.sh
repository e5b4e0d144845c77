#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: unit tests of the game, headless tests of the
# platform layer, end-to-end tests in a real X window (Xvfb), the same on Wayland (headless sway, a stage of
# its own), the unit and platform tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# game's end-to-end tests again on the real raylib 4.5 built from its release source, the web build in
# headless Chromium, and a short smoke run of the benchmarks of both builds.
#   KORVANDEL_RAYLIB_ARCHIVE  the raylib release source archive (default, from this folder:
#                             ../shared/third_party/raylib-4.5.0.tar.gz)
#   KORVANDEL_TEST_RAYLIB     1: the raylib run is required (CI); 0: skipped; unset: run when the archive is there
#   KORVANDEL_JOBS            parallel jobs (default: every core)
set -euo pipefail
# Screenshots kept by the end-to-end tests go where this was run from, not under the build tree.
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    E2E_SCREENSHOTS="$(realpath -m -- "$E2E_SCREENSHOTS")"
    export E2E_SCREENSHOTS
fi
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs="${KORVANDEL_JOBS:-$(nproc)}"

raylib_archive="${KORVANDEL_RAYLIB_ARCHIVE:-../shared/third_party/raylib-4.5.0.tar.gz}"
test_raylib="${KORVANDEL_TEST_RAYLIB:-}"
if [ "$test_raylib" != 0 ] && [ ! -f "$raylib_archive" ]; then
    if [ "$test_raylib" = 1 ]; then
        echo "KORVANDEL_TEST_RAYLIB=1, but there is no raylib release archive at $raylib_archive" >&2
        echo "(from $(pwd)). Put raylib-4.5.0.tar.gz there or name it with KORVANDEL_RAYLIB_ARCHIVE=<path>." >&2
        exit 1
    fi
    echo "-- no raylib archive at $raylib_archive: the tests on the real raylib are skipped"
    test_raylib=0
fi

# The tests check the built-in layer, so it is the backend here even where raylib is installed. Here,
# as in CI, a warning in the project's own code is an error.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" -LE e2e-wayland

# The game's end-to-end tests, and what the layer promises there, on Wayland: headless sway run as an
# ordinary user (as root, the tests make one and remove it), with a virtual pointer on its seat.
if [ -n "$(ctest --test-dir build-test -N -L e2e-wayland | grep -E '^ +Test +#')" ]; then
    ctest --test-dir build-test --output-on-failure -j "$jobs" -L e2e-wayland
else
    echo "-- the Wayland end-to-end tests were not configured (see cmake's warning above); skipped" >&2
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_SANITIZE=ON -DKORVANDEL_WERROR=ON \
    -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "unit|system|platform"

# Optimised at link time, as Ubuntu's default build flags are: the whole program at once, where two
# different records of one name (-Wodr) show; warnings are errors there too.
cmake -S . -B build-ipo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_WERROR=ON \
    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build-ipo -j "$jobs"
ctest --test-dir build-ipo --output-on-failure -j "$jobs" -L "unit|system|platform"

# Fuzzing (fuzz/): each libFuzzer target for a minute, all at once, built with clang's fuzzer and sanitizers;
# a crash, a leak, a wrong result or an input slower than 10 s fails the run. KORVANDEL_FUZZ_SECONDS sets the
# time of each.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_FUZZ=ON -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF -DKORVANDEL_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target korvandel_fuzz
fuzz/run.sh build-fuzz "${KORVANDEL_FUZZ_SECONDS:-60}"

# The game's own behaviours on the real raylib, built together with the game from the release archive.
compare=()
if [ "$test_raylib" != 0 ]; then
    cmake -S . -B build-raylib -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=RAYLIB -DKORVANDEL_WERROR=ON \
        -DKORVANDEL_RAYLIB_SOURCE="$(realpath "$raylib_archive")" >/dev/null
    cmake --build build-raylib -j "$jobs"
    ctest --test-dir build-raylib --output-on-failure -j "$jobs" -L e2e
    [ -x build-raylib/bench/pacing ] && compare=(--raylib build-raylib/bench)
fi

# Stages of other platforms (the Windows build under wine, the game under a headless Wayland compositor)
# go here, each its own block.

# The web build in headless Chromium, with a smoke run of its figures.
scripts/web.sh build
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test ./*.test.mjs && node ../../bench/web_page.mjs --smoke)

if [ -x build-test/bench/run_benchmarks.sh ]; then
    build-test/bench/run_benchmarks.sh --smoke "${compare[@]}"
fi
