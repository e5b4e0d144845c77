#!/usr/bin/env bash
# Sets up what is missing, builds the game and starts it in its play folder (build/play), where hs.txt
# keeps the best score from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF >/dev/null
cmake --build build --target korvandel play_folder -j "$(nproc)"
cd build/play
exec ../korvandel
