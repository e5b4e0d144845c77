#!/bin/sh
# Runs a Windows program under wine, quietly, in the wine prefix PREFIX (made on first use, once even when
# several runs start together), with the program's own exit status:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The Windows build's tests run through this (CMake's cross-compiling emulator), and so do its end-to-end
# tests and benchmarks, each in a copy of that prefix.
set -eu
prefix="${1:?usage: $0 PREFIX PROGRAM [ARGUMENTS...]}"
shift
WINEPREFIX="$prefix"
WINEDEBUG="${WINEDEBUG:--all}"
# No menu entries, file associations, .NET or browser engine installed into the prefix.
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    # The first of several runs makes the prefix; the others wait for it. wineserver -w lets the registry
    # reach the disk before anyone copies the prefix.
    flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }'
fi
exec wine "$@"
