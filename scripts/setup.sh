#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages the game needs to build and run ("play"), to build it for the
# browser ("web"), or also those its tests need ("test": with a browser to test the web build in), or
# those that build its Debian package ("package") or check that package on a fresh system
# ("package-check"), or those that cross-build it for Windows and test it under wine ("windows"), or for
# arm64 under qemu ("arm64"). Only what is missing is installed; sudo is used when not running as root.
set -euo pipefail

# The game; the world board's server (board/): its HTTP library, its two databases' clients, ICU for
# players' names; the game's board client (src/board_client/): the same HTTP library, with OpenSSL for
# https:// boards.
build_packages=(cmake g++ make pkg-config libsdl2-dev libmpg123-dev libpng-dev libgif-dev
    libcpp-httplib-dev libsqlite3-dev libpq-dev libicu-dev libssl-dev)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool imagemagick lame x11-utils
    desktop-file-utils appstream)
test_packages+=(libx11-dev libxtst-dev libxdamage-dev) # the latency benchmark: XTest moves, XDamage reports
test_packages+=(openbox) # a window manager's title bar, for the window on a short screen
# The launcher's notifications: GLib's gdbus sends them (as on a player's desktop), to a session bus of
# the test's own, where dbus-monitor reads them.
test_packages+=(libglib2.0-bin dbus-daemon dbus-bin)
# The tests on Wayland: headless sway (its own seat commands drive the pointer), screenshots (grim), keys
# (wtype).
test_packages+=(sway grim wtype)
# The tests build the real raylib from its release source too: its window and OpenGL needs, and Mesa's
# software OpenGL to draw under Xvfb.
test_packages+=(libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev libgl1-mesa-dri)
# The fuzz targets: clang with libFuzzer and its sanitizers (the runtime package of the release's clang).
test_packages+=(clang libclang-rt-dev)
# The board's tests and benchmarks: a PostgreSQL of their own, and wrk for the load.
test_packages+=(postgresql wrk)
# The shell scripts' check, and the certificates of the npm script's test.
test_packages+=(shellcheck openssl)
package_packages=(dpkg-dev file)
package_check_packages=(lintian debootstrap)
# The Windows builds (scripts/windows.sh): the cross compilers, dpkg-source for the libraries' Debian
# sources, wine, icoutils for the exe's icon and resources, and the end-to-end tests' tools.
windows_packages=(cmake make pkg-config python3 mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 wine wine64 dpkg-dev icoutils libgtest-dev xvfb xdotool imagemagick x11-utils
    libgl1-mesa-dri lame unzip)
# The arm64 build (scripts/arm64.sh, scripts/package.sh arm64): Debian's cross compilers, the layer's and
# the tests' libraries for arm64 beside this machine's own (multiarch), qemu-user to run the tests, and what
# the tests and the package need on this machine.
arm64_packages=(cmake make pkg-config crossbuild-essential-arm64 qemu-user-static libsdl2-dev:arm64
    libmpg123-dev:arm64 libpng-dev:arm64 libgif-dev:arm64 libgtest-dev:arm64 python3 xvfb xdotool imagemagick
    x11-utils openbox lame desktop-file-utils appstream libglib2.0-bin dbus-daemon dbus-bin sway grim wtype
    dpkg-dev file lintian debootstrap)

# The web build; its browser tests add Chromium and Node.js with npm, which count as there when their
# commands are, whichever package brought them.
# CMake, and a compiler and libpng for this machine: the page's icons are drawn by tools/icon.
web_packages=(emscripten python3 cmake make g++ libpng-dev)
browser_test_packages=(chromium)
command -v node >/dev/null || browser_test_packages+=(nodejs)
command -v npm >/dev/null || browser_test_packages+=(npm)

packages=("${build_packages[@]}")
case "${1:-play}" in
play) purpose="to build and play the game" ;;
web) packages=("${web_packages[@]}") purpose="to build the game for the browser" ;;
test)
    packages+=("${test_packages[@]}" "${web_packages[@]}" "${browser_test_packages[@]}")
    purpose="to build the game and run its tests"
    ;;
package) packages+=("${package_packages[@]}") purpose="to build the game's Debian package" ;;
package-check)
    packages+=("${test_packages[@]}" "${package_packages[@]}" "${package_check_packages[@]}")
    purpose="to build the game's Debian package and check it on fresh systems"
    ;;
windows) packages=("${windows_packages[@]}") purpose="to build the game for Windows and test it under wine" ;;
arm64)
    packages=("${arm64_packages[@]}") purpose="to build the game for arm64 and test it under qemu"
    architecture=arm64 # the :arm64 packages need dpkg to know that architecture
    ;;
*)
    echo "usage: $0 [play|web|test|package|package-check|windows|arm64]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What an administrator runs as root for a user who cannot: the two commands this script runs, as it runs
# them (fresh package lists first: a new system's may be empty or old), less its quieting of their output.
tell_the_administrator() {
    echo "These packages are missing, $purpose: ${missing[*]}" >&2
    echo "$1 An administrator installs them by running, as root:" >&2
    [ -z "${architecture:-}" ] || echo "    dpkg --add-architecture $architecture" >&2
    echo "    apt-get update" >&2
    echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "Then run this again." >&2
    exit 1
}

# apt's and dpkg's own output is kept in a log (KORVANDEL_SETUP_LOG names another), shown when something
# fails.
log="${KORVANDEL_SETUP_LOG:-$(cd "$(dirname "$0")/.." && pwd)/build-logs/setup.log}"
mkdir -p "$(dirname "$log")"
: >"$log"
# Shows the log's end and fails.
install_failed() {
    echo "setup: $1; the last lines of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
}

# Other installs may be running: wait for apt's lock rather than fail. Without a network, say so at once:
# a short connect timeout and one retry, where apt's own would wait minutes. sudo resets the environment,
# so the front end is handed over through env, inside it.
apt=(apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=1 -o Acquire::http::Timeout=5
    -o Acquire::https::Timeout=5)
# Whether sudo lets this user install is asked of the command itself: a user whom sudo lets run apt-get
# without a password (NOPASSWD, as cloud images set up their default user) may still be asked one by
# `sudo -v`. sudo -n fails with status 1 where it would ask or refuses; apt-get's own failures are 100.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null ||
        tell_the_administrator "sudo is not installed, so they cannot be installed from here (or install sudo)."
    as_root=(sudo -n)
fi
if [ -n "${architecture:-}" ] && ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    echo "Adding the $architecture architecture to dpkg, for its libraries: dpkg --add-architecture $architecture"
    "${as_root[@]:+sudo}" dpkg --add-architecture "$architecture" ||
        install_failed "dpkg could not add the $architecture architecture"
fi
echo "Installing ${#missing[@]} packages, $purpose: ${missing[*]}"
status=0
"${as_root[@]}" "${apt[@]}" update >>"$log" 2>&1 || status=$?
if [ "$status" -eq 1 ] && [ ${#as_root[@]} -gt 0 ]; then
    echo "sudo wants $(id -un)'s password to run apt-get as root for these packages."
    as_root=(sudo)
    status=0
    "${as_root[@]}" "${apt[@]}" update >>"$log" 2>&1 || status=$?
    # sudo's own reason (no terminal to ask on, not in the sudoers file) is the log's last line, which
    # ends with a full stop of its own.
    reason="$(tail -n 1 "$log")"
    [ "$status" -ne 1 ] || tell_the_administrator "sudo did not let $(id -un) run apt-get (${reason%.})."
fi
[ "$status" -eq 0 ] || install_failed "apt-get update failed"
# apt-get update counts a source it cannot reach as a warning and succeeds; where it reached none, the
# install would only wait on the same network, so that is said now.
if grep -q '^Err:' "$log" && ! grep -q '^\(Hit\|Get\):' "$log"; then
    echo "setup: apt-get could not reach the package archive, so nothing can be installed:" >&2
    grep -m 1 -A 1 '^Err:' "$log" >&2
    echo "Is this machine on the network? Connect it (behind a proxy, give apt the proxy in" >&2
    echo "/etc/apt/apt.conf.d/), then run this again. apt-get's output is in $log." >&2
    exit 1
fi
brought="$("${apt[@]}" install -s --no-install-recommends "${missing[@]}" 2>>"$log" | grep -c '^Inst ' || true)"
echo "With what they need, that is ${brought:-?} packages; apt-get's output goes to $log"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >>"$log" 2>&1 || install_failed "apt-get could not install them"
echo "Installed."
