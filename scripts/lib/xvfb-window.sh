# shellcheck shell=bash
# An Xvfb of this machine for the fresh-system checks and the benchmarks, and the game's window on it. A
# library: source this file (bash), then:
#   xvfb_start FOLDER [WxH]    starts Xvfb on a display it picks itself (-displayfd, so never one in use),
#                              its log in FOLDER, a screen of WxH (1024x1024 unless given), and exports
#                              DISPLAY
#   window_wait PID SECONDS    waits for a window titled exactly "Korvandel vIvazod" and sets WINDOW; fails
#                              when PID ends first or the time runs out
#   window_escape              presses Escape on WINDOW, held a moment as a player presses it
#   xvfb_stop                  stops that Xvfb by its own process id; safe to call more than once
# Each fails with a line on standard error, for the caller's own failure handling.

WINDOW_TITLE="Korvandel vIvazod"
XVFB_PID=""
WINDOW=""

xvfb_start() {
    local folder="$1" size="${2:-1024x1024}"
    rm -f "$folder/xvfb.display"
    Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset 5>"$folder/xvfb.display" \
        >"$folder/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$folder/xvfb.display" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$folder/xvfb.display" ] || { echo "Xvfb did not start (its log: $folder/xvfb.log)" >&2 && return 1; }
    DISPLAY=":$(head -n 1 "$folder/xvfb.display")"
    export DISPLAY
}

window_wait() {
    local pid="$1" deadline=$((SECONDS + $2))
    WINDOW=""
    while [ -z "$WINDOW" ]; do
        WINDOW="$(xdotool search --name "^$WINDOW_TITLE\$" 2>/dev/null | head -n 1 || true)"
        [ -n "$WINDOW" ] && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the game ended before its window appeared" >&2 && return 1; }
        [ "$SECONDS" -lt "$deadline" ] || { echo "no window titled '$WINDOW_TITLE' within $2 s" >&2 && return 1; }
        sleep 0.2
    done
}

# The game may close its window on the press, before the release reaches it, so the release goes to the
# server, never to the window: Escape left held there would make the next game quit at once.
window_escape() {
    xdotool keydown --window "$WINDOW" Escape || { echo "Escape could not be sent to window $WINDOW" >&2 && return 1; }
    sleep 0.05
    xdotool keyup Escape 2>/dev/null || true
}

xvfb_stop() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}
