#!/usr/bin/env bash
# Runs a command where the kernel starts arm64 programs through qemu-user, so an arm64 Debian root can be
# set up and used with chroot as if it were this machine's own:
#   scripts/lib/with-arm64-binfmt.sh CMD...
# Where this machine's kernel already has a handler for arm64 programs (binfmt_misc, as qemu-user-static
# registers it on a desktop), CMD simply runs. Otherwise CMD runs in a user namespace and a mount namespace
# of its own, with a binfmt_misc of that namespace alone (Linux 6.7 or newer), which hands arm64 programs to
# qemu-aarch64-static (opened once, so it works inside any root): nothing of the machine's own changes, and
# the handler goes with the namespace. The namespace maps users 0-65535 to themselves, so root is root
# there and files keep their owners. Needs root. Exits 3, saying why, where neither can be had.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 CMD..." >&2 && exit 2; }

QEMU=/usr/bin/qemu-aarch64-static
[ -x "$QEMU" ] || QEMU=/usr/bin/qemu-aarch64 # Debian 13's qemu-user is static itself
# An arm64 ELF program, in escapes that binfmt_misc reads itself: its header's class, data, version and
# machine (183, EM_AARCH64), its type an executable or a shared object alike.
MAGIC='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
MASK='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

handled_here() {
    local entry
    for entry in /proc/sys/fs/binfmt_misc/*; do
        [ -f "$entry" ] && grep -qx 'enabled' "$entry" 2>/dev/null &&
            grep -q '^magic 7f454c460201010000000000000000000200b700' "$entry" && return 0
    done
    return 1
}

if [ "${1:-}" = --inside ]; then
    # In the new namespaces, once their user map is written: a binfmt_misc of their own, mounted in the
    # scratch folder for as long as they last (unmounting it would drop the handler).
    read -r _ <"$2/go"
    mount_point="$2/binfmt_misc"
    shift 2
    mkdir "$mount_point"
    if ! mount -t binfmt_misc binfmt_misc "$mount_point" 2>/dev/null; then
        echo "with-arm64-binfmt: this kernel ($(uname -r)) has no handler for arm64 programs, and gives a" \
            "user namespace no binfmt_misc of its own (Linux 6.7 or newer does)" >&2
        exit 3
    fi
    printf '%s' ":korvandel-aarch64:M::$MAGIC:$MASK:$QEMU:F" >"$mount_point/register"
    exec "$@"
fi

[ -x "$QEMU" ] || { echo "with-arm64-binfmt: qemu-aarch64-static is missing (qemu-user-static)" >&2 && exit 3; }
if handled_here; then
    exec "$@"
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "with-arm64-binfmt: needs root, or a handler for arm64 programs" >&2
    exit 3
fi
scratch="$(mktemp -d /tmp/korvandel-userns.XXXXXX)"
trap 'rm -rf -- "$scratch"' EXIT
mkfifo -m 0600 "$scratch/go"
unshare --user --mount --propagation private -- "$0" --inside "$scratch" "$@" &
child=$!
# Its maps are written from here, once it has entered the new user namespace.
own="$(readlink /proc/self/ns/user)"
while [ "$(readlink "/proc/$child/ns/user" 2>/dev/null || echo "$own")" = "$own" ]; do
    kill -0 "$child" 2>/dev/null || { wait "$child" || exit; exit 1; }
    sleep 0.01
done
echo '0 0 65536' >"/proc/$child/uid_map"
echo '0 0 65536' >"/proc/$child/gid_map"
echo go >"$scratch/go"
status=0
wait "$child" || status=$?
exit "$status"
