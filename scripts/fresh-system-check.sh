#!/usr/bin/env bash
# Runs the README's commands, exactly as written there, on a fresh system: a minimal Debian 12 root made
# with debootstrap from this machine's apt sources, with only git and ca-certificates added. Inside it:
#   1. a user without sudo runs scripts/play.sh and must be told what to install, and how;
#   2. a new user with sudo clones the current commit and runs scripts/play.sh: its window must appear
#      on an Xvfb of this machine, and Escape must end it with status 0;
#   3. in a fresh clone, the by-hand build, and the game started by hand, likewise;
#   4. scripts/test.sh.
# None of the output may show a line a newcomer was once misled by. Run as root; CI runs it after
# scripts/test.sh. Only committed work is checked. Exit status 0 when everything passed.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/fresh-root.sh
source "$repo/scripts/fresh-root.sh"

TITLE="Korvandel vIvazod"
NEWCOMER=newcomer
WINDOW_SECONDS=1200 # packages, a build and the window, on a slow machine
# Lines that once misled a newcomer: debconf losing its front end under sudo, a build that needs the
# tests' packages, a music file blamed for a missing sound card, and the benchmarks' expected noise.
MISLEADING=(
    "falling back to frontend"
    "Could NOT find GTest"
    "Music file could not be opened"
    "***WARNING*** Library was built as DEBUG"
    "CRITICAL: You are using the SDL disk i/o audio driver"
)

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-system-check: run this as root (it makes a root with debootstrap and mounts into it)" >&2
    exit 1
fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "fresh-system-check: $tool is missing (scripts/setup.sh test)" >&2 && exit 1; }
done
commit="$(git -C "$repo" rev-parse HEAD)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "fresh-system-check: uncommitted changes are not part of the check"
fi

started="$(date +%s)"
root="$(mktemp -d "${TMPDIR:-/var/tmp}/korvandel-fresh-root.XXXXXX")"
work="$(mktemp -d)"
xvfb_pid=""
# Stops our Xvfb by its own process id, and leaves nothing mounted or behind, whatever happened.
cleanup() {
    local status=$?
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    fresh_root_cleanup "$root" || status=1
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

# Prints a step's heading with the time so far.
step() {
    echo "== [$(($(date +%s) - started)) s] $*"
}

# Fails the check with a message, what the log says went wrong (a test's failure, an error) and its tail.
fail() {
    echo "fresh-system-check: FAILED: $1" >&2
    if [ -n "${2:-}" ]; then
        echo "-- where the log reports failures:" >&2
        grep -n -A 12 -E '(^|[^a-z])(Failure|FAILED|Error|ERROR|error:|not ok)([^a-z]|$)|Sanitizer' "$2" |
            head -n 200 >&2 || true
        # FRESH_CHECK_LOGS names a folder to keep the whole log in, for a closer look.
        [ -z "${FRESH_CHECK_LOGS:-}" ] || { mkdir -p "$FRESH_CHECK_LOGS" && cp "$2" "$FRESH_CHECK_LOGS/"; }
        echo "-- the log's last lines:" >&2
        tail -n 40 "$2" >&2
    fi
    exit 1
}

# Runs CMD as USER inside the root, all output into LOG; fails the check unless it exits 0.
run_logged() {
    local log="$1" user="$2"
    shift 2
    fresh_root_run "$root" "$user" "$@" >"$log" 2>&1 || fail "'$*' as $user ended with status $?" "$log"
}

# Runs a command that starts the game as USER in the background, waits for its window on our Xvfb,
# presses Escape and expects status 0.
play_and_escape() {
    local log="$1" user="$2" pid window="" deadline status
    shift 2
    fresh_root_run "$root" "$user" "$@" >"$log" 2>&1 &
    pid=$!
    deadline=$(($(date +%s) + WINDOW_SECONDS))
    while [ -z "$window" ]; do
        window="$(xdotool search --name "^$TITLE\$" 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && status=0 || status=$?
            fail "'$*' ended with status $status before its window appeared" "$log"
        fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "no window titled '$TITLE' within $WINDOW_SECONDS s" "$log"
        sleep 0.5
    done
    sleep 1 # a few frames shown
    # Held a moment, as a player presses it. The game may close its window on the press, before the
    # release reaches it, so the release goes to the server, never to the window: Escape left held there
    # would make the next game quit at once.
    xdotool keydown --window "$window" Escape 2>>"$log" || fail "Escape could not be sent to window $window" "$log"
    sleep 0.05
    xdotool keyup Escape 2>/dev/null || true
    deadline=$(($(date +%s) + 20))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "'$*' did not end within 20 s of Escape" "$log"
        sleep 0.1
    done
    wait "$pid" && status=0 || status=$?
    [ "$status" -eq 0 ] || fail "Escape ended '$*' with status $status, not 0" "$log"
    echo "   window $window appeared; Escape gave status 0"
}

step "a fresh Debian 12 root at $root"
fresh_root_create "$root"
fresh_root_mount "$root"

# What the users clone from: a bundle of the current commit as the default branch. A bundle is a plain
# file, so any user may clone it; git refuses a repository folder owned by someone else.
git clone --quiet --bare --no-local "$repo" "$work/korvandel.git"
git -C "$work/korvandel.git" update-ref refs/heads/checked "$commit"
git -C "$work/korvandel.git" symbolic-ref HEAD refs/heads/checked
mkdir -p "$root/srv"
git -C "$work/korvandel.git" bundle create --quiet "$root/srv/korvandel.bundle" HEAD checked
clone="git clone --quiet /srv/korvandel.bundle"

step "a user without sudo: scripts/play.sh must say what is missing"
fresh_root_run "$root" root useradd --create-home --shell /bin/bash plain
if fresh_root_run "$root" plain sh -c "$clone korvandel && korvandel/scripts/play.sh" >"$work/plain.log" 2>&1; then
    fail "scripts/play.sh without sudo succeeded" "$work/plain.log"
fi
grep -q "These packages are missing" "$work/plain.log" || fail "no message on what is missing" "$work/plain.log"

# An Xvfb of this machine, its socket seen in the root through the bound /tmp/.X11-unix. Its display is
# picked high and at random, clear of the low numbers that test servers take: a server inside the root
# cannot see this machine's lock files, and one on a number in use here would take over its clients.
for _ in $(seq 50); do
    number=$((200 + RANDOM % 700))
    [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ] && break
done
Xvfb ":$number" -screen 0 1024x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$number"
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start on $DISPLAY" "$work/xvfb.log"
    sleep 0.1
done

step "$NEWCOMER (with sudo): scripts/play.sh, window and Escape, on $DISPLAY"
play_and_escape "$work/play.log" "$NEWCOMER" sh -c "$clone korvandel && cd korvandel && scripts/play.sh"

step "$NEWCOMER: the README's by-hand build in a fresh clone, and the game started by hand"
run_logged "$work/by-hand.log" "$NEWCOMER" sh -c \
    "$clone by-hand && cd by-hand && cmake -S . -B build && cmake --build build -j"
play_and_escape "$work/by-hand-game.log" "$NEWCOMER" sh -c "cd by-hand/build/play && ../korvandel"

step "$NEWCOMER: scripts/test.sh"
run_logged "$work/test.log" "$NEWCOMER" sh -c "cd korvandel && scripts/test.sh"
grep -q "100% tests passed" "$work/test.log" || fail "scripts/test.sh did not pass every test" "$work/test.log"

step "no misleading lines in what the newcomer saw"
for line in "${MISLEADING[@]}"; do
    if grep -F -n -- "$line" "$work"/*.log >&2; then
        fail "a misleading line was shown: $line"
    fi
done

echo "fresh-system-check: passed in $(($(date +%s) - started)) s"
