#!/usr/bin/env bash
# Runs a Windows program under wine, quietly, in the wine prefix PREFIX (made on first use, once even when
# several runs start together), with the program's own exit status:
#   wine-run.sh PREFIX [NAME=VALUE...] PROGRAM.exe [ARGUMENTS...]
# The Windows build's tests run through this (CMake's cross-compiling emulator), and so do its end-to-end
# tests and benchmarks, each in a copy of that prefix.
#
# The program starts as Windows starts one: with none of this machine's variables (no SDL_*, XDG_*,
# WAYLAND_* or session settings, which wine would hand on to it), only those wine itself needs, and the
# NAME=VALUE assignments given before the program (a test's or benchmark's own, each said where it is set):
#   WINEPREFIX        the prefix: the program's C: drive and registry
#   WINEDEBUG         quiet, unless a run by hand asks for wine's debug channels (WINEDEBUG=+seh, say)
#   WINEDLLOVERRIDES  no menu entries, file associations, .NET or browser engine installed into the prefix
#   DISPLAY           wine's X11 driver draws the program's windows on this X server (kept when set)
#   LANG              wine reads and writes Unix file names in the locale's encoding: UTF-8, so that a
#                     folder such as "Spiele/Ünïcødé ゲーム" is the same name on both sides, as Windows'
#                     own names are Unicode
#   PATH              where the wine launcher finds its programs
set -euo pipefail
prefix="${1:?usage: $0 PREFIX [NAME=VALUE...] PROGRAM [ARGUMENTS...]}"
shift
environment=(WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
    WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=" LANG=C.UTF-8 PATH=/usr/bin:/bin)
[ -z "${DISPLAY:-}" ] || environment+=(DISPLAY="$DISPLAY")
# The caller's own assignments come after, so that theirs win.
while [ $# -gt 0 ] && [[ "$1" == [A-Za-z_]*=* ]]; do
    environment+=("$1")
    shift
done
[ $# -gt 0 ] || { echo "usage: $0 PREFIX [NAME=VALUE...] PROGRAM [ARGUMENTS...]" >&2 && exit 2; }
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    # The first of several runs makes the prefix; the others wait for it. wineserver -w lets the registry
    # reach the disk before anyone copies the prefix.
    flock "$prefix.lock" env -i "${environment[@]}" sh -c \
        '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }'
fi
exec env -i "${environment[@]}" wine "$@"
