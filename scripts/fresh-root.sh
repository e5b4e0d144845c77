# shellcheck shell=bash
# Sourceable helpers for checks that need a fresh Debian 12 system: a minimal root made with debootstrap,
# the host's kernel file systems and X socket bound into it, and commands run inside it as root or as an
# ordinary user. Needs root and debootstrap.
#
#   fresh_root_create ROOT           a minimal bookworm root at ROOT, from the host's apt sources, with git,
#                                    ca-certificates and sudo; cached as a tarball ($FRESH_ROOT_CACHE)
#   fresh_root_mount ROOT            binds /proc, /sys, /dev, /dev/pts, /dev/shm, /tmp/.X11-unix, resolv.conf
#   fresh_root_run ROOT USER CMD...  runs CMD in ROOT as USER (root, or a user made on first use, with a
#                                    home folder and sudo rights) in a clean login-like environment
#   fresh_root_cleanup ROOT          unmounts everything under ROOT and removes it

FRESH_ROOT_CACHE="${FRESH_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvandel/fresh-root-bookworm.tar.gz}"

# The first Debian archive the host's apt sources name, so the root comes from where the host's packages do.
fresh_root_mirror() {
    local uri
    uri="$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{ print $2 }' | grep -v security | head -n 1)"
    if [ -z "$uri" ]; then
        uri="$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
            awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' | grep -v security |
            head -n 1)"
    fi
    [ -n "$uri" ] || { echo "fresh-root: no Debian archive in the host's apt sources" >&2; return 1; }
    echo "$uri"
}

# Marks a folder as a root made here; cleanup removes nothing without it, so a wrong argument ("/", a
# path that resolves to a system folder) can never unmount or delete the host's files.
FRESH_ROOT_MARK=.korvandel-fresh-root

fresh_root_create() {
    local root="$1"
    mkdir -p "$root"
    touch "$root/$FRESH_ROOT_MARK"
    if [ -f "$FRESH_ROOT_CACHE" ]; then
        tar -xzf "$FRESH_ROOT_CACHE" -C "$root"
        return 0
    fi
    local mirror
    mirror="$(fresh_root_mirror)" || return 1
    debootstrap --variant=minbase --include=git,ca-certificates,sudo bookworm "$root" "$mirror" >&2 || return 1
    # The host's sources, so apt inside reaches the same archives, updates and security fixes included.
    rm -f "$root"/etc/apt/sources.list
    cp -p /etc/apt/sources.list "$root"/etc/apt/ 2>/dev/null || true
    find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.list' -o -name '*.sources' \) \
        -exec cp -p {} "$root"/etc/apt/sources.list.d/ \;
    rm -rf "$root"/var/cache/apt/archives/*.deb
    mkdir -p "$(dirname "$FRESH_ROOT_CACHE")"
    tar -czf "$FRESH_ROOT_CACHE.part" -C "$root" . && mv "$FRESH_ROOT_CACHE.part" "$FRESH_ROOT_CACHE"
}

fresh_root_mount() {
    local root="$1"
    mkdir -p "$root"/proc "$root"/sys "$root"/dev "$root"/tmp/.X11-unix
    mount -t proc proc "$root"/proc
    mount --rbind /sys "$root"/sys
    mount --make-rslave "$root"/sys
    mount --bind /dev "$root"/dev
    mkdir -p "$root"/dev/pts "$root"/dev/shm
    mount --bind /dev/pts "$root"/dev/pts
    mount --bind /dev/shm "$root"/dev/shm
    if [ -d /tmp/.X11-unix ]; then
        mount --bind /tmp/.X11-unix "$root"/tmp/.X11-unix
    fi
    if [ -f /etc/resolv.conf ]; then
        rm -f "$root"/etc/resolv.conf
        touch "$root"/etc/resolv.conf
        mount --bind /etc/resolv.conf "$root"/etc/resolv.conf
    fi
    # sudo looks the host's name up.
    grep -qw "$(hostname)" "$root"/etc/hosts 2>/dev/null || echo "127.0.1.1 $(hostname)" >>"$root"/etc/hosts
}

fresh_root_run() {
    local root="$1" user="$2"
    shift 2
    local path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    if [ "$user" = root ]; then
        chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash PATH="$path" \
            LANG=C.UTF-8 TERM=dumb DISPLAY="${DISPLAY:-}" DEBIAN_FRONTEND=noninteractive "$@"
        return
    fi
    if ! chroot "$root" /usr/bin/id -u "$user" >/dev/null 2>&1; then
        chroot "$root" /usr/sbin/useradd --create-home --shell /bin/bash --groups sudo "$user" || return 1
        echo "$user ALL=(ALL) NOPASSWD:ALL" >"$root/etc/sudoers.d/$user"
        chmod 0440 "$root/etc/sudoers.d/$user"
    fi
    chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="/home/$user" USER="$user" \
        LOGNAME="$user" SHELL=/bin/bash PATH="$path" LANG=C.UTF-8 TERM=dumb DISPLAY="${DISPLAY:-}" \
        /bin/sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

fresh_root_cleanup() {
    local root="$1"
    [ -d "$root" ] || return 0
    root="$(readlink -f "$root")"
    if [ "$root" = / ] || [ ! -f "$root/$FRESH_ROOT_MARK" ]; then
        echo "fresh-root: $root was not made by fresh_root_create; leaving it alone" >&2
        return 1
    fi
    # Deepest first; a lazy unmount for anything still busy.
    local mounted
    mounted="$(awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts |
        sort -r)"
    local target
    for target in $mounted; do
        umount "$target" 2>/dev/null || umount -l "$target"
    done
    if awk -v root="$root" '$2 == root || index($2, root "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mounts; then
        echo "fresh-root: $root still has mounts; not removing it" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}
