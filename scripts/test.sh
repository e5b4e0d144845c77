#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: unit tests of the game, headless tests of the
# platform layer, end-to-end tests in a real X window (Xvfb), the unit and platform tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the web build in headless Chromium, and a short smoke
# run of the benchmarks.
set -euo pipefail
# Screenshots kept by the end-to-end tests go where this was run from, not under the build tree.
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    E2E_SCREENSHOTS="$(realpath -m -- "$E2E_SCREENSHOTS")"
    export E2E_SCREENSHOTS
fi
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs="$(nproc)"

# The tests check the built-in layer, so it is the backend here even where raylib is installed.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDEL_BACKEND=PLATFORM >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_SANITIZE=ON \
    -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "unit|platform"

scripts/web.sh build
(cd tests/web && npm ci --no-audit --no-fund --silent && node --test ./*.test.mjs && node ../../bench/web_page.mjs --smoke)

if [ -x build-test/bench/run_benchmarks.sh ]; then
    build-test/bench/run_benchmarks.sh --smoke
fi
