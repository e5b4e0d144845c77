#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: unit tests of the game, headless tests of the
# platform layer, end-to-end tests in a real X window (Xvfb), the same on Wayland (headless sway, a stage of
# its own), the unit and platform tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# game's end-to-end tests again on the real raylib 4.5 built from its release source, the web build in
# headless Chromium, and a short smoke run of the benchmarks of both builds. Ends with one line naming
# every stage it skipped, and why.
#   KORVANDEL_RAYLIB_ARCHIVE  the raylib release source archive (default, from this folder:
#                             ../shared/third_party/raylib-4.5.0.tar.gz); without one, the configure
#                             downloads the release and checks its files by their hash
#   KORVANDEL_TEST_RAYLIB     1: the raylib run is required (CI); 0: skipped; unset: run where raylib can be had
#   KORVANDEL_JOBS            parallel jobs (default: every core)
# The network is needed only the first time (and again when tests/web/package-lock.json or the raylib
# archive's absence asks for a download); each stage that needs it says so.
set -euo pipefail
# Screenshots kept by the end-to-end tests go where this was run from, not under the build tree.
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    E2E_SCREENSHOTS="$(realpath -m -- "$E2E_SCREENSHOTS")"
    export E2E_SCREENSHOTS
fi
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs="${KORVANDEL_JOBS:-$(nproc)}"

# Every stage left out, "what: why", for the closing line.
skipped=()
skip() {
    echo "-- skipped: $1" >&2
    skipped+=("$1")
}

# The web tests' npm packages (tests/web/node_modules), installed first, so that a missing network is said
# at once rather than after every other stage; installed again only when package-lock.json changes, and
# then from npm's cache where it holds them: later runs need no network.
web_lock_stamp=tests/web/node_modules/.korvandel-package-lock.sha256
web_lock="$(sha256sum tests/web/package-lock.json | cut -d' ' -f1)"
if [ ! -d tests/web/node_modules ] || [ "$(cat "$web_lock_stamp" 2>/dev/null)" != "$web_lock" ]; then
    if ! (cd tests/web && npm ci --prefer-offline --no-audit --no-fund --loglevel=error); then
        echo "test.sh: the web build's tests in headless Chromium need tests/web's npm packages (playwright-core)," >&2
        echo "which npm could not install (see its error above: no network, or no way to npm's registry?)." >&2
        echo "They are fetched once, and again only when tests/web/package-lock.json changes: run this again" >&2
        echo "with the network." >&2
        exit 1
    fi
    echo "$web_lock" >"$web_lock_stamp"
fi

# The tests check the built-in layer, so it is the backend here even where raylib is installed. Here,
# as in CI, a warning in the project's own code is an error.
# Its warnings are shown, and kept for the closing line's reasons.
mkdir -p build-logs
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_WERROR=ON \
    2>&1 >/dev/null | tee build-logs/test-configure.log >&2
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" -LE e2e-wayland

# The game's end-to-end tests, and what the layer promises there, on Wayland: headless sway run as an
# ordinary user (as root, the tests make one and remove it), its pointer driven by sway's seat commands.
if [ -n "$(ctest --test-dir build-test -N -L e2e-wayland | grep -E '^ +Test +#')" ]; then
    ctest --test-dir build-test --output-on-failure -j "$jobs" -L e2e-wayland
else
    why="$(grep -o 'missing: .*' build-logs/test-configure.log | head -n 1 || true)"
    skip "the Wayland end-to-end tests: ${why:-not configured (see the warnings of the configure above)}"
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_SANITIZE=ON -DKORVANDEL_WERROR=ON \
    -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "unit|system|platform|os"

# Optimised at link time, as Ubuntu's default build flags are: the whole program at once, where two
# different records of one name (-Wodr) show; warnings are errors there too.
cmake -S . -B build-ipo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_WERROR=ON \
    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build-ipo -j "$jobs"
ctest --test-dir build-ipo --output-on-failure -j "$jobs" -L "unit|system|platform|os"

# Fuzzing (fuzz/): each libFuzzer target for a minute, all at once, built with clang's fuzzer and sanitizers;
# a crash, a leak, a wrong result or an input slower than 10 s fails the run. KORVANDEL_FUZZ_SECONDS sets the
# time of each.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_FUZZ=ON -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF -DKORVANDEL_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target korvandel_fuzz
fuzz/run.sh build-fuzz "${KORVANDEL_FUZZ_SECONDS:-60}"

# The game's own behaviours on the real raylib 4.5, built together with the game from its release: the
# archive where there is one, else the configure's own download of the release, whose files it checks by
# their hash (once; kept in build-raylib). An installed raylib is not used: this is 4.5.0's release.
raylib_archive="${KORVANDEL_RAYLIB_ARCHIVE:-../shared/third_party/raylib-4.5.0.tar.gz}"
test_raylib="${KORVANDEL_TEST_RAYLIB:-}"
raylib_source=""
[ ! -f "$raylib_archive" ] || raylib_source="$(realpath "$raylib_archive")"
compare=()
if [ "$test_raylib" = 0 ]; then
    skip "the end-to-end tests on the real raylib: KORVANDEL_TEST_RAYLIB=0"
else
    raylib_log=build-logs/raylib-configure.log
    if cmake -S . -B build-raylib -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=RAYLIB -DKORVANDEL_WERROR=ON \
        -DKORVANDEL_RAYLIB_SOURCE="$raylib_source" -DCMAKE_DISABLE_FIND_PACKAGE_raylib=ON >"$raylib_log" 2>&1; then
        cmake --build build-raylib -j "$jobs"
        ctest --test-dir build-raylib --output-on-failure -j "$jobs" -L e2e
        [ -x build-raylib/bench/pacing ] && compare=(--raylib build-raylib/bench)
    elif [ -z "$raylib_source" ] && [ "$test_raylib" != 1 ] && grep -q "raylib could not be downloaded" "$raylib_log"; then
        why="$(tr -s '\n ' '  ' <"$raylib_log" | grep -o 'could not be downloaded from [^ ]* ([^)]*)' || true)"
        skip "the end-to-end tests on the real raylib: no archive at $raylib_archive, and the release $why"
    else
        cat "$raylib_log" >&2
        [ -n "$raylib_source" ] || echo "test.sh: no raylib archive at $raylib_archive (from $(pwd)): name one with" \
            "KORVANDEL_RAYLIB_ARCHIVE=<path>, or let the configure download the release" >&2
        exit 1
    fi
fi

# The arm64 build, its tests under qemu-user (scripts/arm64.sh; CI checks its package after this script).
status=0
scripts/arm64.sh build || status=$?
[ "$status" -ne 3 ] || skip "the arm64 build under qemu: $(cat build-logs/arm64-skipped.txt)"
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || exit "$status"

# The web build in headless Chromium, with a smoke run of its figures.
scripts/web.sh build
(cd tests/web && node --test ./*.test.mjs && node ../../bench/web_page.mjs --smoke)

if [ -x build-test/bench/run_benchmarks.sh ]; then
    build-test/bench/run_benchmarks.sh --smoke "${compare[@]}"
else
    skip "the benchmarks' smoke run: not built (see cmake's warnings above)"
fi

if [ ${#skipped[@]} -eq 0 ]; then
    echo "test.sh: every stage ran; none was skipped"
else
    printf -v list '%s; ' "${skipped[@]}"
    echo "test.sh: skipped ${#skipped[@]} stage(s): ${list%; }"
fi
