# shellcheck shell=bash
# Fresh Debian roots for checks that must start from a machine with nothing installed. A library: source
# this file (bash, as root), then:
#   fresh_root_create ROOT           a minimal root of FRESH_ROOT_SUITE (bookworm, Debian 12, by default;
#                                    trixie for Debian 13) made with debootstrap --variant=minbase at ROOT,
#                                    from the host's Debian mirrors, with git and ca-certificates added
#   fresh_root_mount ROOT            binds /proc, /sys, /dev, /dev/pts, /dev/shm, the host's /tmp/.X11-unix
#                                    and resolv.conf into ROOT
#   fresh_root_run ROOT USER CMD...  runs CMD inside ROOT as USER ("root", or a user created on first use
#                                    with a home folder and sudo rights as cloud images give their default
#                                    user: in group sudo, plus NOPASSWD: ALL) in a clean login-like environment;
#                                    DISPLAY is passed through when set
#   fresh_root_cleanup ROOT          unmounts everything under ROOT, even after a failure, and removes ROOT
# FRESH_ROOT_ARCH=arm64 makes arm64 roots (debootstrap --foreign, then its second stage inside the root),
# whose programs run where the kernel hands them to qemu-user (scripts/lib/with-arm64-binfmt.sh).
# The first debootstrap is kept as a tarball in FRESH_ROOT_CACHE, so later roots take seconds. Callers
# set their own `trap ... EXIT` that calls fresh_root_cleanup. Nothing outside ROOT is ever unmounted or
# removed: an empty ROOT, /, a folder directly under /, and any folder fresh_root_create did not make
# (it marks its roots) are refused.

FRESH_ROOT_CACHE="${FRESH_ROOT_CACHE:-/var/cache/korvandel-fresh-root}"
FRESH_ROOT_SUITE="${FRESH_ROOT_SUITE:-bookworm}"
FRESH_ROOT_ARCH="${FRESH_ROOT_ARCH:-}" # empty: this machine's own
FRESH_ROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Prints a message on standard error and fails.
fresh_root_fail() {
    echo "fresh-root: $*" >&2
    return 1
}

FRESH_ROOT_MARK=.korvandel-fresh-root # written first into every root this file creates

# Prints ROOT as an absolute path without symbolic links, or fails for an empty ROOT, / or a folder
# directly under / (such as /var or /tmp).
fresh_root_path() {
    local root
    [ -n "${1:-}" ] || fresh_root_fail "no root folder given" || return
    root="$(realpath -m -- "$1")" || return
    case "$root" in
    / | /*[!/]*/*[!/]*) ;;
    *) fresh_root_fail "refusing $root as a root folder: it must lie at least two folders below /" || return ;;
    esac
    [ "$root" != "/" ] || fresh_root_fail "refusing / as a root folder" || return
    echo "$root"
}

# Prints ROOT's path like fresh_root_path, and fails unless ROOT is missing or was made by fresh_root_create:
# nothing else is ever unmounted, ended or removed.
fresh_root_own_path() {
    local root
    root="$(fresh_root_path "${1:-}")" || return
    if [ -e "$root" ] && [ ! -f "$root/$FRESH_ROOT_MARK" ]; then
        fresh_root_fail "refusing $root: fresh_root_create did not make it"
        return
    fi
    echo "$root"
}

# The host's Debian sources, one "URI SUITE COMPONENT" a line, as apt itself reads them, for the suite:
# the host's own release's mirrors (bookworm, bookworm-updates, bookworm-security) serve the other
# releases too, under their names (trixie, trixie-updates, trixie-security). Other sources (a vendor's
# own) are left out. FRESH_ROOT_HOST_SUITE names the host's release where /etc/os-release should not.
fresh_root_host_sources() {
    local host="${FRESH_ROOT_HOST_SUITE:-}"
    [ -n "$host" ] || host="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' "Created-By: Packages" 2>/dev/null |
        awk -v host="${host:-$FRESH_ROOT_SUITE}" -v suite="$FRESH_ROOT_SUITE" '
            $2 == host || index($2, host "-") == 1 { print $1, suite substr($2, length(host) + 1), $3 }' |
        LC_ALL=C sort -u
}

# Writes the tarball of a fresh root: debootstrap from the host's mirror, with git and ca-certificates.
fresh_root_build_cache() {
    local tarball="$1" mirror work
    mirror="$(fresh_root_host_sources | awk -v suite="$FRESH_ROOT_SUITE" '$2 == suite { print $1; exit }')"
    [ -n "$mirror" ] || fresh_root_fail "the host's apt sources name no $FRESH_ROOT_SUITE mirror" || return
    if ! command -v debootstrap >/dev/null; then
        apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends debootstrap >/dev/null ||
            return
    fi
    mkdir -p "$(dirname "$tarball")" || return
    work="$(mktemp -d "$(dirname "$tarball")/debootstrap.XXXXXX")" || return
    echo "fresh-root: debootstrap $FRESH_ROOT_SUITE from $mirror (once; cached in $tarball)"
    # Another architecture's root is made in a user namespace (scripts/lib/with-arm64-binfmt.sh), where
    # debootstrap, told it runs in a container, binds the devices it may not make.
    local foreign=()
    [ -z "$FRESH_ROOT_ARCH" ] || foreign=(container=lxc debootstrap --arch="$FRESH_ROOT_ARCH" --foreign)
    if ! env "${foreign[@]:-debootstrap}" --variant=minbase --include=git,ca-certificates "$FRESH_ROOT_SUITE" "$work" \
        "$mirror" >"$work.log" 2>&1 || ! fresh_root_second_stage "$work" >>"$work.log" 2>&1; then
        tail -n 20 "$work.log" >&2
        rm -rf --one-file-system "$work" "$work.log"
        fresh_root_fail "debootstrap failed"
        return
    fi
    rm -f "$work.log"
    rm -rf "$work"/var/cache/apt/archives/*.deb
    chmod 0755 "$work" && tar -C "$work" --numeric-owner -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
    local status=$?
    rm -rf --one-file-system "$work"
    return "$status"
}

# Another architecture's root: debootstrap's second stage, run inside it by qemu-user, with the host's
# /proc, /sys and /dev bound in.
fresh_root_second_stage() {
    local work="$1" folder status=0
    [ -n "$FRESH_ROOT_ARCH" ] || return 0
    cp "$(command -v qemu-aarch64-static || command -v qemu-aarch64)" "$work/usr/bin/" || return
    for folder in proc sys dev; do
        mount --rbind "/$folder" "$work/$folder" && mount --make-rprivate "$work/$folder" || return
    done
    container=lxc chroot "$work" /debootstrap/debootstrap --second-stage || status=$?
    # debootstrap unmounts some of them itself: whatever is still mounted below the root goes, deepest first.
    local mounts target
    mounts="$(awk -v root="$work" 'index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -ru)"
    for target in $mounts; do
        umount --lazy "$(printf '%b' "$target")" 2>/dev/null || true
    done
    if awk -v root="$work" 'index($5, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
        fresh_root_fail "mounts remain under $work"
        return
    fi
    return "$status"
}

# Creates a minimal root of FRESH_ROOT_SUITE at ROOT, which must not exist or be empty.
fresh_root_create() {
    local root tarball
    root="$(fresh_root_path "${1:-}")" || return
    if [ -e "$root" ] && [ -n "$(ls -A "$root")" ]; then
        fresh_root_fail "$root is not empty"
        return
    fi
    tarball="$FRESH_ROOT_CACHE/$FRESH_ROOT_SUITE${FRESH_ROOT_ARCH:+-$FRESH_ROOT_ARCH}-minbase-git.tar.gz"
    if [ ! -s "$tarball" ]; then
        fresh_root_build_cache "$tarball" || return
    fi
    # A root folder made by mktemp is private: users and apt's own _apt must be able to enter it.
    # The mark comes first, so that cleaning up after any failure from here on finds a root of ours.
    mkdir -p "$root" && touch "$root/$FRESH_ROOT_MARK" || return
    tar -C "$root" --numeric-owner -xpzf "$tarball" && chmod 0755 "$root" || return
    # As an installed system has it: the machine's own name resolves, so sudo does not complain.
    printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts" || return
    # The same sources as the host, so the root sees the packages the host sees, updates included.
    fresh_root_host_sources | awk '{ print "deb " $1 " " $2 " " $3 }' >"$root/etc/apt/sources.list" || return
    # The certificate authorities the machine's administrator added, so that HTTPS (npm's registry, say)
    # is trusted inside as it is outside, on a network whose egress signs with its own.
    if [ -n "$(ls -A /usr/local/share/ca-certificates 2>/dev/null)" ]; then
        cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" &&
            # (the host's TMPDIR names a folder the root does not have)
            chroot "$root" env -u TMPDIR update-ca-certificates >/dev/null 2>&1 || return
    fi
}

# Bind-mounts one host path onto the same path inside ROOT, private, so nothing propagates back.
fresh_root_bind() {
    local root="$1" source="$2" target="$1$2"
    if [ -d "$source" ]; then
        mkdir -p "$target" || return
    else
        mkdir -p "$(dirname "$target")" && touch "$target" || return
    fi
    # Recursively where the source has mounts below it that a user namespace may not uncover.
    { mount --bind "$source" "$target" 2>/dev/null || mount --rbind "$source" "$target"; } &&
        mount --make-rprivate "$target"
}

# Binds what programs inside ROOT expect of a running system, and the host's X server sockets.
fresh_root_mount() {
    local root source
    root="$(fresh_root_own_path "${1:-}")" || return
    [ -x "$root/bin/sh" ] || fresh_root_fail "$root holds no system" || return
    for source in /proc /sys /dev /dev/pts /dev/shm; do
        fresh_root_bind "$root" "$source" || return
    done
    if [ -d /tmp/.X11-unix ]; then
        chmod 1777 "$root/tmp" && fresh_root_bind "$root" /tmp/.X11-unix || return
    fi
    # resolv.conf may be a link into a folder the root lacks: bind what it points at.
    rm -f "$root/etc/resolv.conf" && touch "$root/etc/resolv.conf" &&
        mount --bind "$(realpath /etc/resolv.conf)" "$root/etc/resolv.conf" &&
        mount --make-private "$root/etc/resolv.conf"
}

# Creates USER inside ROOT with a home folder and password-less sudo, installing sudo if it is missing: in
# group sudo (whose rule asks for a password) and with a NOPASSWD: ALL rule of its own, as cloud images set
# up their default user. For such a user `sudo -n -v` fails (sudo's verifypw=all) while commands run.
fresh_root_add_user() {
    local root="$1" user="$2"
    if ! chroot "$root" test -x /usr/bin/sudo; then
        fresh_root_run "$root" root sh -c \
            'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo' \
            >/dev/null || return
    fi
    chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$user" || return
    echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user" && chmod 0440 "$root/etc/sudoers.d/$user"
}

# Runs CMD inside ROOT as USER, from USER's home folder, with only a login's environment (and DISPLAY).
fresh_root_run() {
    local root user home
    root="$(fresh_root_own_path "${1:-}")" || return
    user="${2:-}"
    [ -n "$user" ] && [ $# -ge 3 ] || fresh_root_fail "usage: fresh_root_run ROOT USER CMD..." || return
    shift 2
    if [ "$user" != root ] && ! chroot "$root" id -u "$user" >/dev/null 2>&1; then
        fresh_root_add_user "$root" "$user" || return
    fi
    home="$(chroot "$root" getent passwd "$user" | cut -d: -f6)"
    local environment=(HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash PATH="$FRESH_ROOT_PATH"
        LANG=C.UTF-8 TERM="${TERM:-dumb}")
    [ -n "${DISPLAY:-}" ] && environment+=(DISPLAY="$DISPLAY")
    # runuser sets the user's groups as a login does; root needs none of that.
    local as_user=()
    [ "$user" = root ] || as_user=(runuser -u "$user" --)
    chroot "$root" "${as_user[@]}" env -i "${environment[@]}" sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

# Ends the processes still running inside ROOT (a check that failed halfway may leave some), by id.
fresh_root_stop_processes() {
    local root="$1" link pid pids round
    for round in 1 2 3 4 5 6 7 8 9 10; do
        pids=()
        for link in /proc/[0-9]*/root; do
            pid="${link#/proc/}"
            pid="${pid%/root}"
            [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && pids+=("$pid")
        done
        [ ${#pids[@]} -gt 0 ] || return 0
        if [ "$round" -lt 10 ]; then
            kill "${pids[@]}" 2>/dev/null
            sleep 0.5
        else
            kill -KILL "${pids[@]}" 2>/dev/null
        fi
    done
    return 0
}

# Unmounts every mount at or under ROOT, deepest first, then removes ROOT. Safe to call more than once.
fresh_root_cleanup() {
    local root mounts target
    root="$(fresh_root_own_path "${1:-}")" || return
    [ -e "$root" ] || return 0
    fresh_root_stop_processes "$root"
    # Mount points as the kernel lists them (spaces and the like octal-escaped), only ROOT and below.
    mounts="$(awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
        sort -r)"
    for target in $mounts; do
        target="$(printf '%b' "$target")"
        # In a user namespace the mounts under a recursive bind go only with it, which comes later: what is
        # still mounted at the end is reported below.
        umount "$target" 2>/dev/null || umount --lazy "$target" 2>/dev/null || true
    done
    if awk -v root="$root" '$5 == root || index($5, root "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mountinfo; then
        fresh_root_fail "mounts remain under $root; not removing it"
        return
    fi
    # --one-file-system: even a mount missed above is never descended into.
    [ ! -e "$root" ] || rm -rf --one-file-system -- "$root"
}
