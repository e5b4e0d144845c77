#!/usr/bin/env bash
# Builds the game's Debian package, checks it with lintian, installs it into a fresh Debian system with
# apt-get and plays it there as an ordinary user, in a window on an Xvfb started here:
#   - only runtime libraries come in with the package, no -dev packages;
#   - the launcher opens the game's window and writes hs.txt into the player's data folder;
#   - a game played to its end (a click, a hazard hits the still disc) rewrites hs.txt, and a second start
#     keeps it as the game left it.
#   scripts/package-check.sh [bookworm|trixie]   the release the package is built on and installed into
#                                                (default bookworm, Debian 12; trixie is Debian 13)
#   scripts/package-check.sh bookworm arm64      the arm64 package, cross-built here (scripts/package.sh
#                                                arm64), installed into an arm64 root and played there
#                                                under qemu-user (scripts/lib/with-arm64-binfmt.sh)
# The package is built on this machine, for this machine's release; for another release, run this inside
# a root of that release (as CI does). Needs root (debootstrap, chroot, mounts).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package-check
export FRESH_ROOT_SUITE="${1:-bookworm}"
export FRESH_ROOT_ARCH="${2:-}"
if [ -n "$FRESH_ROOT_ARCH" ]; then
    [ "$FRESH_ROOT_ARCH" = arm64 ] || { echo "usage: $0 [bookworm|trixie] [arm64]" >&2 && exit 2; }
    # Everything from here on runs where the kernel starts arm64 programs, after what is installed first.
    if [ -z "${KORVANDEL_ARM64_BINFMT:-}" ]; then
        scripts/setup.sh arm64
        KORVANDEL_ARM64_BINFMT=1 exec scripts/lib/with-arm64-binfmt.sh "$0" "$@"
    fi
fi
# shellcheck source=scripts/lib/fresh-root.sh
source scripts/lib/fresh-root.sh
# shellcheck source=scripts/lib/xvfb-window.sh
source scripts/lib/xvfb-window.sh

PLAYER_COLOUR="#0052AC"
TEXT_COLOUR="#505050"
PLAYER_USER=player

work="$PWD/build-package${FRESH_ROOT_ARCH:+-$FRESH_ROOT_ARCH}/check-$FRESH_ROOT_SUITE"
root="$work/root-$FRESH_ROOT_SUITE"
game_pid=""

fail() {
    echo "package-check: FAILED: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null &&
        echo "the screen at the failure: $work/failure.png" >&2
    for log in "$work"/game*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    xvfb_stop
    fresh_root_cleanup "$root"
}

# --- The package ---
mkdir -p "$work"
builder="$work/builder-$FRESH_ROOT_SUITE"
fresh_root_cleanup "$builder" # what an interrupted run may have left
# Built here for this machine's release; for another, built and checked with lintian in a fresh root of
# that release, from the current commit, as root.
host_suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
if [ "$FRESH_ROOT_SUITE" = "$host_suite" ]; then
    package="$(scripts/package.sh ${FRESH_ROOT_ARCH:+"$FRESH_ROOT_ARCH"})"
    lintian_report="$(lintian "$package" 2>&1 | grep -v 'running with root privileges' || true)"
elif [ -n "$FRESH_ROOT_ARCH" ]; then
    fail "the $FRESH_ROOT_ARCH package is built on this machine's own release, $host_suite"
else
    trap 'fresh_root_cleanup "$builder"' EXIT
    echo "Building the package in a fresh $FRESH_ROOT_SUITE root"
    fresh_root_create "$builder"
    fresh_root_mount "$builder"
    git bundle create --quiet "$builder/srv/korvandel.bundle" HEAD
    fresh_root_run "$builder" root sh -c 'git clone --quiet /srv/korvandel.bundle /srv/korvandel &&
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian &&
        /srv/korvandel/scripts/package.sh' \
        >"$work/builder.log" 2>&1 || { tail -n 40 "$work/builder.log" >&2; fail "the package did not build"; }
    built="$(tail -n 1 "$work/builder.log")"
    lintian_report="$(fresh_root_run "$builder" root lintian "$built" 2>&1 | grep -v 'running with root' || true)"
    package="$work/$(basename "$built")"
    cp "$builder$built" "$package"
    fresh_root_cleanup "$builder"
    trap - EXIT
fi
echo "Package: $package, $(stat -c %s "$package") bytes"
echo "Architecture: $(dpkg-deb -f "$package" Architecture), Depends: $(dpkg-deb -f "$package" Depends)"
[ "$(dpkg-deb -f "$package" Architecture)" = "${FRESH_ROOT_ARCH:-$(dpkg --print-architecture)}" ] ||
    fail "the package is not for ${FRESH_ROOT_ARCH:-this machine}"
echo "lintian: ${lintian_report:-no tags}"
if grep -q '^E:' <<<"$lintian_report"; then
    fail "lintian reports errors"
fi

# --- A fresh system with the package installed ---
rm -f "$work"/game*.log "$work"/failure.png "$work"/import.log
fresh_root_cleanup "$root" # what an interrupted run may have left
trap cleanup EXIT
fresh_root_create "$root"

# The X server runs here, on the host; its socket is bound into the root.
xvfb_start "$work" || fail "Xvfb did not start"
fresh_root_mount "$root"

cp "$package" "$root/tmp/"
fresh_root_run "$root" root dpkg-query -W -f '${Package}\n' | sort >"$work/packages-before"
fresh_root_run "$root" root apt-get update -qq
# What the dependencies' own recommendations add (GTK and more on Debian 13), beside what the game needs.
needed="$(fresh_root_run "$root" root apt-get install -s --no-install-recommends "/tmp/$(basename "$package")" |
    grep -c '^Inst ' || true)"
fresh_root_run "$root" root apt-get install -y -qq "/tmp/$(basename "$package")" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
fresh_root_run "$root" root dpkg-query -W -f '${Package}\n' | sort >"$work/packages-after"
comm -13 "$work/packages-before" "$work/packages-after" >"$work/packages-new"
echo "apt-get installed $(wc -l <"$work/packages-new") packages with it ($needed with --no-install-recommends)"
if grep -E -- '-dev$' "$work/packages-new"; then
    fail "the package pulled in development packages (above)"
fi

# --- Playing it as an ordinary user ---
fresh_root_run "$root" "$PLAYER_USER" true # makes the user
data="$root/home/$PLAYER_USER/.local/share/korvandel-vivazod"

# The pixels of a part of the window (WIDTHxHEIGHT+X+Y) as ImageMagick's text listing, one a line.
window_pixels() {
    import -window "$window" -crop "$1" -depth 8 txt:- 2>>"$work/import.log"
}

# The colour of one pixel of the window, as #RRGGBB.
pixel() {
    window_pixels "1x1+$1+$2" | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

# How many pixels of the prompt's line, across the middle of the window, have the text's colour; -1 when
# the window could not be read.
prompt_pixels() {
    local listing
    listing="$(window_pixels 800x30+0+395)" || { echo -1; return; }
    grep -c "$TEXT_COLOUR" <<<"$listing" || true
}

prompt_shown() { [ "$(prompt_pixels)" -gt 0 ]; }
prompt_gone() { [ "$(prompt_pixels)" -eq 0 ]; }
disc_at_cursor() { [ "$(pixel 400 400)" = "$PLAYER_COLOUR" ]; }
hs_rewritten() { [ "$(hs_stamp)" != "$seeded" ]; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed; it is run anew each time.
wait_until() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Starts the launcher from a login shell, as the desktop's menu entry would, and waits for the window.
start_game() {
    fresh_root_run "$root" "$PLAYER_USER" bash -lc 'exec korvandel-vivazod' >"$work/game$1.log" 2>&1 &
    game_pid=$!
    window_wait "$game_pid" 30 || fail "the game's window did not open"
    window="$WINDOW"
    xdotool mousemove --window "$window" 400 400
    wait_until 10 disc_at_cursor || fail "the disc is not drawn at the cursor"
    echo "start $1: the window opened, the disc follows the cursor"
}

# Closes the game with Escape and expects it to end normally.
quit_game() {
    window_escape || fail "Escape could not be sent"
    wait_until 20 game_ended || fail "the game did not end within 20 s of Escape"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "the game ended with status $status after Escape"
}

game_ended() {
    ! kill -0 "$game_pid" 2>/dev/null
}

hs_stamp() {
    stat -c '%i %y' "$data/hs.txt"
}

start_game 1
[ -f "$data/hs.txt" ] || fail "no hs.txt in the player's data folder"
[ "$(cat "$data/hs.txt")" = 0 ] || fail "the first start did not seed hs.txt with 0"
[ "$(readlink "$data/goodmusic.mp3")" = /usr/share/games/korvandel-vivazod/goodmusic.mp3 ] &&
    [ -f "$root/usr/share/games/korvandel-vivazod/goodmusic.mp3" ] ||
    fail "the music is not linked into the player's data folder"
seeded="$(hs_stamp)"
echo "start 1: hs.txt holds 0 in ~/.local/share/korvandel-vivazod"

# A click starts a game; the still disc is hit by the first hazard aimed at it and the waiting screen
# returns. The game saves through a new file renamed over hs.txt, so the file changes even at score 0.
wait_until 10 prompt_shown || fail "the waiting screen shows no prompt"
xdotool mousedown 1
sleep 0.05
xdotool mouseup 1
wait_until 10 prompt_gone || fail "the click did not start a game"
wait_until 60 prompt_shown || fail "the game did not end"
wait_until 5 hs_rewritten || fail "the finished game did not write hs.txt"
score="$(cat "$data/hs.txt")"
[[ "$score" =~ ^[0-9]+$ ]] || fail "hs.txt holds '$score' after the game"
saved="$(hs_stamp)"
echo "start 1: a game ended, hs.txt rewritten with $score"
quit_game

start_game 2
[ "$(hs_stamp)" = "$saved" ] && [ "$(cat "$data/hs.txt")" = "$score" ] ||
    fail "the second start changed hs.txt"
echo "start 2: hs.txt still holds $score as the game left it"
quit_game

echo "package-check: passed"
