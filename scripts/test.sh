#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test, stage by stage:
#   shell scripts   shellcheck over every one of the project's, clean at warning level
#   main            unit tests of the game, headless tests of the platform layer, the high score against the
#                   system, end-to-end tests in a real X window (Xvfb), the configure, package and script
#                   tests (build-test)
#   Wayland         the end-to-end tests again on headless sway
#   sanitizers      the unit, system, os, platform, replay and board tests under AddressSanitizer and UBSan (build-asan)
#   link-time       the same optimised at link time, the whole program at once (build-ipo)
#   fuzzing         each libFuzzer target for a minute (build-fuzz)
#   raylib          the game's end-to-end tests on the real raylib 4.5 built from its release (build-raylib)
#   arm64           the arm64 build's tests and end-to-end tests under qemu-user (build-arm64)
#   the page        the web build in headless Chromium
#   benchmarks      a short smoke run of the benchmarks of both builds
#   the board       a short run of the world board's benchmarks, over SQLite and PostgreSQL
# Ends naming every stage it skipped and every test CTest skipped, each with its reason.
#   KORVANDEL_RAYLIB_ARCHIVE  the raylib release source archive (default, from this folder:
#                             ../shared/third_party/raylib-4.5.0.tar.gz); without one, the configure
#                             downloads the release and checks its files by their hash
#   KORVANDEL_TEST_RAYLIB     1: the raylib run is required (CI); 0: skipped; unset: run where raylib can be had
#   KORVANDEL_JOBS            parallel jobs (default: every core)
#   KORVANDEL_FUZZ_SECONDS    each fuzz target's time (default 60)
# The network is needed only the first time (and again when tests/web/package-lock.json or the raylib
# archive's absence asks for a download); each stage that needs it says so.
#
# A new stage is one line at the end: stage "<what>" <command> [args...]. The command may be a function of
# this script or another script; status 0 passes, 77 skips it (with the reason written to the file
# $KORVANDEL_STAGE_SKIP), anything else fails the run. build_tree and run_ctest serve a stage that builds
# a tree of its own.
set -euo pipefail
# Screenshots kept by the end-to-end tests go where this was run from, not under the build tree.
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    E2E_SCREENSHOTS="$(realpath -m -- "$E2E_SCREENSHOTS")"
    export E2E_SCREENSHOTS
fi
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs="${KORVANDEL_JOBS:-$(nproc)}"
logs=build-logs
mkdir -p "$logs/ctest"
rm -f "$logs"/ctest/*.xml "$logs/raylib-tested"

# --- Helpers for the stages ---

# Every stage left out, "what: why", for the closing lines.
skipped=()

# Runs one stage: stage NAME COMMAND [ARGS...]. It runs in a subshell of its own with set -e, so that its
# failing commands stop it (set -e would not hold in a function called under `||`), in the foreground, so
# that Ctrl+C stops it too.
stage() {
    local name="$1" status
    shift
    echo "== test.sh: $name"
    KORVANDEL_STAGE_SKIP="$(mktemp "${TMPDIR:-/tmp}/korvandel-stage.XXXXXX")"
    export KORVANDEL_STAGE_SKIP
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    if [ "$status" -eq 77 ]; then
        local why
        why="$(cat "$KORVANDEL_STAGE_SKIP")"
        echo "-- skipped: $name: ${why:-no reason given}" >&2
        skipped+=("$name: ${why:-no reason given}")
        status=0
    fi
    rm -f "$KORVANDEL_STAGE_SKIP"
    if [ "$status" -ne 0 ]; then
        echo "test.sh: the stage \"$name\" failed (status $status)" >&2
        exit "$status"
    fi
}

# Outside a stage: notes a stage left out, "what: why", for the closing lines.
skip() {
    echo "-- skipped: $1" >&2
    skipped+=("$1")
}

# Inside a stage: skips the rest of it, saying why.
skip_stage() {
    echo "$1" >"$KORVANDEL_STAGE_SKIP"
    exit 77
}

# Configures and builds one tree: build_tree TREE [CMAKE ARGS...]. Warnings are errors in the project's own
# code, and the built-in layer is the backend unless the arguments say otherwise. The configure's warnings
# are shown and kept in build-logs/TREE-configure.log. BUILD_TARGET names one target to build.
build_tree() {
    local tree="$1"
    shift
    cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_WERROR=ON "$@" \
        2>&1 >/dev/null | tee "$logs/$tree-configure.log" >&2
    cmake --build "$tree" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

# Runs CTest in one tree: run_ctest TREE [CTEST ARGS...]. Its JUnit file keeps each skipped test's output,
# which CTest does not show, for the closing lines.
run_ctest() {
    local tree="$1" junit
    shift
    junit="$(mktemp --suffix=.xml "$PWD/$logs/ctest/$tree-XXXXXX")"
    ctest --test-dir "$tree" --output-on-failure -j "$jobs" --output-junit "$junit" "$@"
}

# --- The stages ---

# Every shell script of the project, clean at warning level, and of `! command` under set -e, which never
# fails (SC2251).
shellcheck_stage() {
    local scripts=(scripts/*.sh scripts/lib/*.sh .ci/run fuzz/*.sh bench/*.sh tools/*/*.sh
        packaging/korvandel-vivazod)
    shellcheck -x -S warning "${scripts[@]}"
    shellcheck -x -S info -i SC2251 "${scripts[@]}"
}

# The web tests' npm packages, installed first, so that a missing network is said at once rather than after
# every other stage.
web_packages_stage() {
    scripts/lib/web-test-packages.sh tests/web
}

# The tests check the built-in layer, so it is the backend here even where raylib is installed.
main_stage() {
    build_tree build-test
    run_ctest build-test -LE e2e-wayland
}

# The game's end-to-end tests, and what the layer promises there, on Wayland: headless sway run as an
# ordinary user (as root, the tests make one and remove it), its pointer driven by sway's seat commands.
wayland_stage() {
    if [ -z "$(ctest --test-dir build-test -N -L e2e-wayland | grep -E '^ +Test +#')" ]; then
        local why
        why="$(grep -o 'missing: .*' "$logs/build-test-configure.log" | head -n 1 || true)"
        skip_stage "${why:-not configured (see the warnings of the configure above)}"
    fi
    run_ctest build-test -L e2e-wayland
}

sanitizers_stage() {
    build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANDEL_SANITIZE=ON -DKORVANDEL_BENCH=OFF
    run_ctest build-asan -L "unit|system|platform|os|replay|board"
}

# Optimised at link time, as Ubuntu's default build flags are: the whole program at once, where two
# different records of one name (-Wodr) show; warnings are errors there too.
link_time_stage() {
    build_tree build-ipo -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DKORVANDEL_BENCH=OFF
    run_ctest build-ipo -L "unit|system|platform|os|replay"
}

# Fuzzing (fuzz/): each libFuzzer target for a minute, all at once, built with clang's fuzzer and sanitizers;
# a crash, a leak, a wrong result or an input slower than 10 s fails the run.
fuzz_stage() {
    BUILD_TARGET=korvandel_fuzz build_tree build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DKORVANDEL_FUZZ=ON -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF
    fuzz/run.sh build-fuzz "${KORVANDEL_FUZZ_SECONDS:-60}"
}

# The game's own behaviours on the real raylib 4.5, built together with the game from its release: the
# archive where there is one, else the configure's own download of the release, whose files it checks by
# their hash (once; kept in build-raylib). An installed raylib is not used: this is 4.5.0's release.
raylib_archive="${KORVANDEL_RAYLIB_ARCHIVE:-../shared/third_party/raylib-4.5.0.tar.gz}"
raylib_stage() {
    local test_raylib="${KORVANDEL_TEST_RAYLIB:-}" raylib_source="" log="$logs/raylib-configure.log"
    [ "$test_raylib" != 0 ] || skip_stage "KORVANDEL_TEST_RAYLIB=0"
    [ ! -f "$raylib_archive" ] || raylib_source="$(realpath "$raylib_archive")"
    if cmake -S . -B build-raylib -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=RAYLIB -DKORVANDEL_WERROR=ON \
        -DKORVANDEL_RAYLIB_SOURCE="$raylib_source" -DCMAKE_DISABLE_FIND_PACKAGE_raylib=ON >"$log" 2>&1; then
        cmake --build build-raylib -j "$jobs"
        run_ctest build-raylib -L e2e
        touch "$logs/raylib-tested"
    elif [ -z "$raylib_source" ] && [ "$test_raylib" != 1 ] && grep -q "raylib could not be downloaded" "$log"; then
        local why
        why="$(tr -s '\n ' '  ' <"$log" | grep -o 'could not be downloaded from [^ ]* ([^)]*)' || true)"
        skip_stage "raylib 4.5.0's release $why. Download that archive (raylib-4.5.0.tar.gz) yourself and put it at $(realpath -m "$raylib_archive"), or give its path as KORVANDEL_RAYLIB_ARCHIVE=<path>"
    else
        cat "$log" >&2
        [ -n "$raylib_source" ] || echo "test.sh: no raylib archive at $(realpath -m "$raylib_archive"): name one with" \
            "KORVANDEL_RAYLIB_ARCHIVE=<path>, or let the configure download the release" >&2
        exit 1
    fi
}

# The arm64 build and its tests under qemu-user (scripts/arm64.sh; CI checks its package after this script).
arm64_stage() {
    local status=0
    scripts/arm64.sh build || status=$?
    [ "$status" -ne 3 ] || skip_stage "$(cat "$logs/arm64-skipped.txt")"
    return "$status"
}

# The web build in headless Chromium, with a smoke run of its figures.
page_stage() {
    scripts/web.sh build
    (cd tests/web && node --test ./*.test.mjs && node ../../bench/web_page.mjs --smoke)
}

benchmarks_stage() {
    [ -x build-test/bench/run_benchmarks.sh ] || skip_stage "not built (see cmake's warnings above)"
    # Beside the raylib build where this run tested one.
    local compare=()
    [ ! -f "$logs/raylib-tested" ] || [ ! -x build-raylib/bench/pacing ] || compare=(--raylib build-raylib/bench)
    build-test/bench/run_benchmarks.sh --smoke "${compare[@]}"
}

# The world board's figures, briefly (bench/board_load.py --full for a board of a million games).
board_benchmarks_stage() {
    [ -x build-test/bench/board_verify ] || skip_stage "not built (see cmake's warnings above)"
    build-test/bench/board_verify --smoke
    bench/board_load.py build-test --smoke
}

stage "shellcheck" shellcheck_stage
stage "the web tests' npm packages" web_packages_stage
stage "the main tests" main_stage
stage "the Wayland end-to-end tests" wayland_stage
stage "the sanitizer build's tests" sanitizers_stage
stage "the link-time optimised build's tests" link_time_stage
stage "fuzzing" fuzz_stage
stage "the end-to-end tests on the real raylib" raylib_stage
stage "the arm64 build's tests under qemu" arm64_stage
stage "the web build's tests" page_stage
stage "the benchmarks' smoke run" benchmarks_stage
stage "the world board's benchmarks" board_benchmarks_stage

# --- The closing lines, each beginning "test.sh: " ---
if [ ${#skipped[@]} -eq 0 ]; then
    echo "test.sh: every stage ran; none was skipped"
else
    printf -v list '%s; ' "${skipped[@]}"
    echo "test.sh: skipped ${#skipped[@]} stage(s): ${list%; }"
fi
python3 scripts/lib/skipped_tests.py "$logs"/ctest/*.xml | sed 's/^/test.sh: CTest skipped /'
