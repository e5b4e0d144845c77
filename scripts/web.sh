#!/usr/bin/env bash
# Builds the game for the browser with emscripten into build-web/web (the page, its script, wasm and the
# packed music, the app's manifest, icons and service worker) and serves that folder on
# http://127.0.0.1:8000/ with Python's http.server (scripts/lib/web_server.py).
#   scripts/web.sh          build, then serve (KORVANDEL_WEB_PORT picks another port)
#   scripts/web.sh build    only build
set -euo pipefail
cd "$(dirname "$0")/.."

port="${KORVANDEL_WEB_PORT:-8000}"
if [ "${1:-serve}" != "build" ]; then
    # Told before the build, not as a server's traceback after it.
    if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
        echo "web.sh: KORVANDEL_WEB_PORT must be a port number (1 to 65535), not '$port'" >&2
        exit 2
    fi
    # Checked with bash alone, since python3 may not be installed yet: a server that answers there has the
    # port. A port this script's own server just left answers nothing (its connections in TIME_WAIT do not
    # keep the server from binding again). A check that cannot run says so and lets the server decide.
    if taken="$( (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>&1)"; then
        echo "web.sh: port $port on 127.0.0.1 is taken, by another server perhaps. Serve on another one:" >&2
        echo "    KORVANDEL_WEB_PORT=8001 scripts/web.sh" >&2
        exit 1
    elif [[ "$taken" != *"Connection refused"* ]]; then
        echo "web.sh: could not check whether port $port on 127.0.0.1 is free (${taken##*: }); trying it" >&2
    fi
fi

scripts/setup.sh web
export NODE_PATH=/usr/share/nodejs # Debian's emscripten finds its own JavaScript tools there
# emcmake announces its whole cmake line ("configure: cmake …"); CMake's own warnings are shown.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKORVANDEL_BACKEND=PLATFORM -DKORVANDEL_TESTS=OFF \
    -DKORVANDEL_BENCH=OFF 2>&1 >/dev/null | { grep -v '^configure: ' || true; } >&2
cmake --build build-web --target korvandel_page -j "$(nproc)"

if [ "${1:-serve}" = "build" ]; then
    exit 0
fi
echo "Korvandel vIvazod: http://127.0.0.1:$port/ (Ctrl+C stops serving)"
exec python3 scripts/lib/web_server.py "$port" build-web/web
