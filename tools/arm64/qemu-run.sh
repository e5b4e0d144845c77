#!/bin/sh
# Runs an arm64 program on this machine under qemu-user: qemu-run.sh ROOT PROGRAM ARGS...
# ROOT holds the program's loader (/lib/ld-linux-aarch64.so.1) and its libraries: / on a Debian with the
# :arm64 packages of multiarch. exec keeps the process the test started, so its signals reach the program.
# KORVANDEL_EMULATED tells a test program that it runs emulated (the platform tests' death tests then fork:
# without a binfmt handler, a program under qemu-user cannot start itself anew).
root="$1"
shift
KORVANDEL_EMULATED="qemu-aarch64"
export KORVANDEL_EMULATED
# Debian 12's static emulator; Debian 13's qemu-user is static itself.
qemu="qemu-aarch64-static"
command -v "$qemu" >/dev/null 2>&1 || qemu="qemu-aarch64"
exec "$qemu" -L "$root" "$@"
