#!/bin/sh
# Runs an arm64 program on this machine under qemu-user: qemu-run.sh ROOT PROGRAM ARGS...
# ROOT holds the program's loader (/lib/ld-linux-aarch64.so.1) and its libraries: / on a Debian with the
# :arm64 packages of multiarch. exec keeps the process the test started, so its signals reach the program.
# KORVANDEL_EMULATED tells the tests that time a run against the clock that it runs emulated, many times
# slower than on an arm64 machine.
root="$1"
shift
KORVANDEL_EMULATED=qemu-aarch64
export KORVANDEL_EMULATED
exec qemu-aarch64-static -L "$root" "$@"
