#!/usr/bin/env bash
# Runs the README's commands, exactly as written there, on a fresh system: a minimal Debian root made with
# debootstrap from this machine's apt sources, with only git and ca-certificates added. Inside it:
#   1. a user without sudo runs scripts/play.sh and must be told what to install, and how;
#   2. a new user with sudo as cloud images set it up (group sudo plus NOPASSWD: ALL, whom `sudo -v` asks
#      for a password) clones the current commit and runs scripts/play.sh: its window must appear on an
#      Xvfb of this machine, and Escape must end it with status 0; then again, installed and built;
#   3. in a fresh clone, the by-hand Release build, and the game started by hand, likewise;
#   4. scripts/test.sh, fresh, and again with npm's registry unreachable (later runs need no network),
#      then the by-hand Release build once more in the folder play.sh used, now with the tests;
#   5. without a network (or npm's registry), play.sh and test.sh say so within 15 s; and the commands
#      printed for an administrator, run as printed in a root with empty package lists, install.
# None of the output may show a line a newcomer was once misled by. Ends with each command's time.
#   scripts/fresh-system-check.sh [bookworm|trixie]   the release (default bookworm, Debian 12)
# Run as root; CI runs it after scripts/test.sh. Only committed work is checked. Exit status 0 when
# everything passed.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
export FRESH_ROOT_SUITE="${1:-bookworm}"
# shellcheck source=scripts/lib/fresh-root.sh
source "$repo/scripts/lib/fresh-root.sh"
# shellcheck source=scripts/lib/xvfb-window.sh
source "$repo/scripts/lib/xvfb-window.sh"

NEWCOMER=newcomer
BY_HAND="cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j" # the README's
# npm's registry where nothing answers (a loopback port nobody listens on), for the run that needs no network.
NPM_UNREACHABLE=http://127.0.0.1:9/
# Without a network, the scripts must say so within this many seconds.
SAID_WITHIN=15
WINDOW_SECONDS=1200 # packages, a build and the window, on a slow machine
# Lines that once misled a newcomer: debconf losing its front end under sudo, a build that needs the
# tests' packages, a music file blamed for a missing sound card, the benchmarks' expected noise, a newer
# Google Benchmark's complaint at an older one's flag, and a reason cut off after its first part.
MISLEADING=(
    "falling back to frontend"
    "Could NOT find GTest"
    "Music file could not be opened"
    "***WARNING*** Library was built as DEBUG"
    "CRITICAL: You are using the SDL disk i/o audio driver"
    "should have a suffix"
    "and the system); "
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
admin_root="" # a second root, for the administrator's commands
work="$(mktemp -d)"
# Stops our Xvfb by its own process id, and leaves nothing mounted or behind, whatever happened.
# FRESH_CHECK_LOGS names a folder to keep every log in, for a closer look.
cleanup() {
    local status=$?
    xvfb_stop
    if [ -n "${FRESH_CHECK_LOGS:-}" ]; then
        mkdir -p "$FRESH_CHECK_LOGS" && cp "$work"/*.log "$FRESH_CHECK_LOGS/" 2>/dev/null || true
    fi
    fresh_root_cleanup "$root" || status=1
    [ -z "${admin_root:-}" ] || fresh_root_cleanup "$admin_root" || status=1
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

# Prints a step's heading with the time so far.
step() {
    echo "== [$(($(date +%s) - started)) s] $FRESH_ROOT_SUITE: $*"
}

# Each timed command and its seconds, "seconds<TAB>what", for the table at the end.
times=()
timed_since() {
    times+=("$(($(date +%s) - $1))	$2")
}

# Fails the check with a message, what the log says went wrong (a test's failure, an error) and its tail.
fail() {
    echo "fresh-system-check: FAILED: $1" >&2
    if [ -n "${2:-}" ]; then
        echo "-- where the log reports failures:" >&2
        grep -n -A 12 -E '(^|[^a-z])(Failure|FAILED|Error|ERROR|error:|not ok)([^a-z]|$)|Sanitizer' "$2" |
            head -n 200 >&2 || true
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
# presses Escape and expects status 0. The time to the window is kept as WHAT's.
play_and_escape() {
    local what="$1" log="$2" user="$3" pid deadline status begun
    shift 3
    begun="$(date +%s)"
    fresh_root_run "$root" "$user" "$@" >"$log" 2>&1 &
    pid=$!
    window_wait "$pid" "$WINDOW_SECONDS" 2>>"$log" || fail "'$*': no window (the log's last line says why)" "$log"
    timed_since "$begun" "$what (to the window)"
    sleep 1 # a few frames shown
    window_escape 2>>"$log" || fail "Escape could not be sent" "$log"
    deadline=$(($(date +%s) + 20))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "'$*' did not end within 20 s of Escape" "$log"
        sleep 0.1
    done
    wait "$pid" && status=0 || status=$?
    [ "$status" -eq 0 ] || fail "Escape ended '$*' with status $status, not 0" "$log"
    echo "   window $WINDOW appeared; Escape gave status 0"
}

# Runs CMD as USER inside the root like run_logged, keeping its time as WHAT's.
run_timed() {
    local what="$1" begun
    shift
    begun="$(date +%s)"
    run_logged "$@"
    timed_since "$begun" "$what"
}

step "a fresh root at $root"
begun="$(date +%s)"
fresh_root_create "$root"
fresh_root_mount "$root"
timed_since "$begun" "the fresh root (debootstrap, or its cached tarball)"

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
grep -q "An administrator installs them by running, as root" "$work/plain.log" &&
    grep -q "^    apt-get install " "$work/plain.log" || fail "no command for an administrator" "$work/plain.log"

# The commands printed for the administrator, run as printed, as root, in a root of their own whose package
# lists are empty, as a new system's may be. (-y answers apt's question, as the administrator would.)
step "the administrator's commands, as printed, in a fresh root with empty package lists"
sed -n '/An administrator installs them by running, as root:/,/^Then run this again/p' "$work/plain.log" |
    sed -n 's/^    //p' >"$work/admin-commands"
[ "$(head -n 1 "$work/admin-commands")" = "apt-get update" ] ||
    fail "the administrator is not told to run apt-get update first" "$work/plain.log"
admin_root="$(mktemp -d "${TMPDIR:-/var/tmp}/korvandel-fresh-root.XXXXXX")"
fresh_root_create "$admin_root"
fresh_root_mount "$admin_root"
rm -rf "${admin_root:?}"/var/lib/apt/lists/*
begun="$(date +%s)"
while read -r command; do
    read -r -a words <<<"$command" # the commands hold only words
    fresh_root_run "$admin_root" root env DEBIAN_FRONTEND=noninteractive "${words[@]}" -y >>"$work/admin.log" 2>&1 ||
        fail "the administrator's '$command' failed" "$work/admin.log"
done <"$work/admin-commands"
timed_since "$begun" "the administrator's commands"
fresh_root_cleanup "$admin_root" || fail "the administrator's root could not be removed"
admin_root=""

# Without a network, play.sh says so at once, and what to do, rather than waiting on apt.
step "without a network: scripts/play.sh must say so within $SAID_WITHIN s"
begun="$(date +%s)"
if fresh_root_run "$root" root sh -c "$clone offline && cd offline && exec unshare --net scripts/play.sh" \
    >"$work/offline-play.log" 2>&1; then
    fail "scripts/play.sh without a network succeeded" "$work/offline-play.log"
fi
timed_since "$begun" "scripts/play.sh without a network, to its message"
[ $(($(date +%s) - begun)) -le "$SAID_WITHIN" ] ||
    fail "scripts/play.sh without a network took over $SAID_WITHIN s to say so" "$work/offline-play.log"
grep -q "could not reach the package archive" "$work/offline-play.log" &&
    grep -q "Is this machine on the network?" "$work/offline-play.log" ||
    fail "scripts/play.sh without a network did not say so" "$work/offline-play.log"

# An Xvfb of this machine, its socket seen in the root through the bound /tmp/.X11-unix.
xvfb_start "$work" || fail "Xvfb did not start" "$work/xvfb.log"

step "$NEWCOMER (group sudo and NOPASSWD: ALL): sudo -v would ask a password; scripts/play.sh must not"
if fresh_root_run "$root" "$NEWCOMER" sudo -n -v >"$work/sudo-v.log" 2>&1; then
    fail "sudo -n -v passed for $NEWCOMER: this is not the sudo set-up of cloud images" "$work/sudo-v.log"
fi
step "$NEWCOMER: scripts/play.sh, window and Escape, on $DISPLAY"
play_and_escape "git clone, then scripts/play.sh, fresh" "$work/play.log" "$NEWCOMER" \
    sh -c "$clone korvandel && cd korvandel && scripts/play.sh"
step "$NEWCOMER: scripts/play.sh again"
play_and_escape "scripts/play.sh again" "$work/play-again.log" "$NEWCOMER" sh -c "cd korvandel && scripts/play.sh"

step "$NEWCOMER: the README's by-hand Release build in a fresh clone, and the game started by hand"
run_timed "the by-hand Release build, fresh clone" "$work/by-hand.log" "$NEWCOMER" sh -c \
    "$clone by-hand && cd by-hand && $BY_HAND"
play_and_escape "the game started by hand" "$work/by-hand-game.log" "$NEWCOMER" \
    sh -c "cd by-hand/build-release/play && ../korvandel"

step "a user whom sudo refuses: scripts/test.sh must say what is missing, and the command to install it"
fresh_root_run "$root" root useradd --create-home --shell /bin/bash refused
# setsid: no terminal, where sudo could ask for the password and wait.
if fresh_root_run "$root" refused setsid -w sh -c "$clone korvandel && korvandel/scripts/test.sh" </dev/null \
    >"$work/refused.log" 2>&1; then
    fail "scripts/test.sh as a user whom sudo refuses succeeded" "$work/refused.log"
fi
grep -q "An administrator installs them by running, as root" "$work/refused.log" &&
    grep -q "^    apt-get install " "$work/refused.log" ||
    fail "no command for an administrator when sudo refuses" "$work/refused.log"

step "$NEWCOMER: scripts/test.sh"
run_timed "scripts/test.sh, fresh" "$work/test.log" "$NEWCOMER" sh -c "cd korvandel && scripts/test.sh"
grep -q "100% tests passed" "$work/test.log" || fail "scripts/test.sh did not pass every test" "$work/test.log"
grep -E "^test.sh: (every stage ran|skipped|CTest skipped)" "$work/test.log" | sed 's/^/   /' ||
    fail "scripts/test.sh did not end with the line of skipped stages" "$work/test.log"
# Every stage runs from what Debian gives; only raylib's download may be out of reach of a machine.
if grep -E "^test.sh: skipped" "$work/test.log" | grep -q -E "Wayland|benchmarks"; then
    fail "scripts/test.sh skipped a stage that Debian's packages serve" "$work/test.log"
fi
step "$NEWCOMER: scripts/test.sh again, npm's registry unreachable ($NPM_UNREACHABLE)"
run_timed "scripts/test.sh again, npm's registry unreachable" "$work/test-again.log" "$NEWCOMER" sh -c \
    "cd korvandel && npm_config_registry=$NPM_UNREACHABLE scripts/test.sh"
grep -q "100% tests passed" "$work/test-again.log" ||
    fail "scripts/test.sh did not pass every test the second time" "$work/test-again.log"
grep -E "^test.sh: (every stage ran|skipped|CTest skipped)" "$work/test-again.log" | sed 's/^/   /' ||
    fail "scripts/test.sh did not end with the line of skipped stages" "$work/test-again.log"

# With the tests' packages now in, the same line builds the tests too, on this release's compiler, in
# the clone whose build/ play.sh configured without them.
step "$NEWCOMER: the by-hand Release build again where play.sh ran, tests and benchmarks included"
run_timed "the by-hand Release build, with the tests" "$work/by-hand-tests.log" "$NEWCOMER" sh -c \
    "cd korvandel && $BY_HAND"
grep -q "unit_tests" "$work/by-hand-tests.log" || fail "the by-hand build did not build the tests" "$work/by-hand-tests.log"

# Without its npm packages and with npm's registry out of reach, test.sh says so at once, and what to do.
step "$NEWCOMER: scripts/test.sh without tests/web's npm packages, npm's registry unreachable: said within $SAID_WITHIN s"
begun="$(date +%s)"
if fresh_root_run "$root" "$NEWCOMER" sh -c "cd korvandel && rm -rf tests/web/node_modules &&
    npm_config_cache=\$(mktemp -d) npm_config_registry=$NPM_UNREACHABLE scripts/test.sh" >"$work/test-offline.log" 2>&1; then
    fail "scripts/test.sh without its npm packages or npm's registry succeeded" "$work/test-offline.log"
fi
timed_since "$begun" "scripts/test.sh, npm's registry unreachable, to its message"
[ $(($(date +%s) - begun)) -le "$SAID_WITHIN" ] ||
    fail "scripts/test.sh took over $SAID_WITHIN s to say npm's registry cannot be reached" "$work/test-offline.log"
grep -q "npm could not reach its registry" "$work/test-offline.log" ||
    fail "scripts/test.sh did not say npm's registry cannot be reached" "$work/test-offline.log"

step "no misleading lines in what the newcomer saw"
for line in "${MISLEADING[@]}"; do
    if grep -F -n -- "$line" "$work"/*.log >&2; then
        fail "a misleading line was shown: $line"
    fi
done

echo "fresh-system-check: $FRESH_ROOT_SUITE: the newcomer's commands and their times"
for entry in "${times[@]}"; do
    printf '   %5s s  %s\n' "${entry%%	*}" "${entry#*	}"
done
echo "fresh-system-check: $FRESH_ROOT_SUITE passed in $(($(date +%s) - started)) s"
