"""The end-to-end tests on Wayland: headless sway on a session of its own, the seat's pointer driven with
sway's own seat commands (swaymsg), keys typed with wtype, screenshots taken with grim. A headless seat has
no pointer until a device is there: the session holds one (wayland/virtual_pointer.py) while it runs.

sway refuses to run as root. Run as root (as CI is), the session makes an ordinary user of its own for
sway, with a name nobody else uses, and removes it afterwards; it removes only what it made itself: that
user, checked by name and uid before userdel, and its runtime folder. The game and the tools run as the
caller and reach sway's socket by its path.

Also a command: harness_wayland.py [--cpu-of-sway FILE] -- COMMAND... runs COMMAND with
the session's environment (the benchmarks' Wayland runs) and exits with its status; FILE gets the seconds of
CPU sway used meanwhile."""

import ctypes
import json
import os
import pwd
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland"))
from virtual_pointer import VirtualPointer  # noqa: E402 (found beside this file)

USER_PREFIX = "korvandel-sway-"
SWAY_CONFIG = """\
xwayland disable
output * resolution %(output)s position 0 0 scale %(scale)d
default_border none
default_floating_border none
# A headless output draws the cursor into the picture grim reads: a blank one hides no pixel.
seat * xcursor_theme %(cursor_theme)s 24
"""
# Windows float, as on a stacking desktop, unless a test asks for sway's own tiling.
FLOATING = """\
for_window [app_id=".*"] floating enable
"""
BLANK_CURSOR_THEME = "korvandel-blank"
CURSOR_NAMES = ("default", "left_ptr", "text", "xterm", "pointer", "hand2")


class SwaySession:
    """Headless sway as an ordinary user, optionally with a pointer on its seat; stop() undoes it all."""

    def __init__(self, with_pointer=False, output=(1024, 1024), tiling=False, scale=1):
        self.output = "%dx%d" % output
        self.tiling = tiling  # sway's default layout, where a window gets its tile's size
        self.scale = scale  # the output's scale: device pixels per logical pixel
        self.user = None  # (name, uid) of the user we made, or None
        self.folder = None
        self.sway = None
        self.sway_log = None
        self.pointer = None
        self.env = None
        try:
            self._start(with_pointer)
        except BaseException:
            self.stop()
            raise

    def _start(self, with_pointer):
        self.folder = tempfile.mkdtemp(prefix="korvandel-sway-")  # 0700, ours
        # Written while the folder is still ours alone: nothing of the new user's can swap a file for a link.
        with open(os.path.join(self.folder, "config"), "w") as config:
            config.write(SWAY_CONFIG % dict(output=self.output, scale=self.scale, cursor_theme=BLANK_CURSOR_THEME))
            if not self.tiling:
                config.write(FLOATING)
        cursors = write_blank_cursor_theme(self.folder)
        self.sway_log = open(os.path.join(self.folder, "sway.log"), "w")
        as_user = {}
        if os.geteuid() == 0:
            uid, gid = self._make_user()
            os.chown(self.folder, uid, gid)  # sway's runtime folder must be its own
            as_user = dict(user=uid, group=gid, extra_groups=[])
        sway_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.folder,
            "XDG_RUNTIME_DIR": self.folder,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
            "XCURSOR_PATH": cursors,
        }
        self.sway = subprocess.Popen(
            ["sway", "--config", os.path.join(self.folder, "config")],
            env=sway_env,
            cwd=self.folder,
            stdin=subprocess.DEVNULL,
            stdout=self.sway_log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
            **as_user,
        )
        display, ipc = self._wait_for_sockets()
        self.env = {
            "WAYLAND_DISPLAY": os.path.join(self.folder, display),
            "SWAYSOCK": os.path.join(self.folder, ipc),
            "XDG_RUNTIME_DIR": self.folder,
            "XCURSOR_PATH": cursors,
            "XCURSOR_THEME": BLANK_CURSOR_THEME,
        }
        if with_pointer:
            self.pointer = VirtualPointer(self.env["WAYLAND_DISPLAY"])

    def _make_user(self):
        """Makes a system user of a fresh name, without a home or a login; returns (uid, gid)."""
        failure = "every name tried was taken"
        for _ in range(20):
            name = USER_PREFIX + secrets.token_hex(4)
            try:
                pwd.getpwnam(name)
                continue  # somebody's: never ours to touch
            except KeyError:
                pass
            made = subprocess.run(
                ["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                 "--shell", "/usr/sbin/nologin", name],
                capture_output=True,
                text=True,
            )
            if made.returncode == 0:
                entry = pwd.getpwnam(name)
                self.user = (name, entry.pw_uid)
                return entry.pw_uid, entry.pw_gid
            # Another session holding the lock on /etc/passwd: try again shortly.
            failure = made.stderr.strip()
            time.sleep(0.2)
        raise RuntimeError("could not make a user for sway: " + failure)

    def _wait_for_sockets(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            names = os.listdir(self.folder)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            if display and ipc:
                return display[0], ipc[0]
            if self.sway.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("sway did not start:\n" + self.log())

    def log(self):
        with open(os.path.join(self.folder, "sway.log")) as log:
            return log.read()

    def swaymsg(self, *args):
        result = subprocess.run(["swaymsg", *args], env=dict(os.environ, **self.env), capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError("swaymsg %s: %s%s" % (" ".join(args), result.stdout, result.stderr))
        return result.stdout

    def stop(self):
        """Stops what it started, by process id, then removes the user and the folder it made."""
        if self.pointer is not None:
            self.pointer.close()
        if self.sway is not None and self.sway.poll() is None:
            self.sway.terminate()
            try:
                self.sway.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.sway.kill()
                self.sway.wait()
        if self.sway_log is not None:
            self.sway_log.close()
        try:
            self._remove_user()
        finally:
            if self.folder is not None:
                shutil.rmtree(self.folder, ignore_errors=True)
                self.folder = None

    def _remove_user(self):
        if self.user is None:
            return
        name, uid = self.user
        self.user = None
        try:
            entry = pwd.getpwnam(name)
        except KeyError:
            return
        if not name.startswith(USER_PREFIX) or entry.pw_uid != uid:
            raise RuntimeError("refusing to remove user %s: not the one this session made" % name)
        subprocess.run(["userdel", name], check=True, capture_output=True)


def die_with_parent():
    """In a child before it runs its program: the kernel ends it should the test process die first."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def write_blank_cursor_theme(folder):
    """Writes a cursor theme whose cursors are one transparent pixel; returns the folder to search."""
    icons = os.path.join(folder, "icons")
    cursors = os.path.join(icons, BLANK_CURSOR_THEME, "cursors")
    os.makedirs(cursors)
    # An Xcursor file: its header, a table of one entry, then one image chunk (little-endian 32-bit words).
    image_header = 36
    table_end = 16 + 12
    words = [0x72756358, 16, 0x10000, 1]  # "Xcur", header size, version, entries
    words += [0xFFFD0002, 1, table_end]  # an image of nominal size 1, where it starts
    words += [image_header, 0xFFFD0002, 1, 1, 1, 1, 0, 0, 0]  # its chunk: 1 x 1, hot spot 0,0, no delay
    words += [0x00000000]  # one ARGB pixel, fully transparent
    blank = struct.pack("<%dI" % len(words), *words)
    for name in CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as out:
            out.write(blank)
    return icons


def mode_game_test(base):
    """The GameTest of the Wayland mode: the same tests, reaching sway instead of an X server."""
    from harness import TITLE, Picture  # here: harness imports this module while it loads


    class WaylandGameTest(base):
        def start_display(self):
            self.session = SwaySession(with_pointer=True, output=self.screen, tiling=getattr(self, "tiling", False),
                                       scale=getattr(self, "output_scale", 1))
            self.addCleanup(self.session.stop)
            # Only this sway: never a developer's own desktop, X or Wayland.
            self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            self.env.update(self.session.env, SDL_AUDIODRIVER="dummy")

        def start_game(self, *args, **kwargs):
            window = super().start_game(*args, **kwargs)
            self.assertIn("wayland video", self.log())
            return window

        def game_node(self):
            """sway's node of the game's window, or None."""
            tree = json.loads(self.session.swaymsg("-t", "get_tree", "--raw"))
            nodes = [tree]
            while nodes:
                node = nodes.pop()
                if node.get("name") == TITLE and node.get("pid"):
                    return node
                nodes += node.get("nodes", []) + node.get("floating_nodes", [])
            return None

        def find_window(self):
            node = self.game_node()
            return node["id"] if node is not None and node["rect"]["width"] > 0 else None

        def windows(self):
            return self.session.swaymsg("-t", "get_tree") + "\nsway's log:\n" + self.session.log()

        def window_origin(self):
            node = self.game_node()
            rect, inner = node["rect"], node["window_rect"]
            return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

        def move_mouse(self, x, y):
            left, top, _, _ = self.window_origin()
            self.session.swaymsg("seat", "seat0", "cursor", "set", str(left + x), str(top + y))

        def click(self):
            self.session.swaymsg("seat", "seat0", "cursor", "press", "button1")
            time.sleep(0.05)
            self.session.swaymsg("seat", "seat0", "cursor", "release", "button1")

        def instant_click(self):
            self.session.swaymsg("seat", "seat0", "cursor", "press", "button1")
            self.session.swaymsg("seat", "seat0", "cursor", "release", "button1")

        def key(self, name):
            """A key, held about 50 ms; "ctrl+F12" holds the modifiers around it, as xdotool's names do."""
            *modifiers, key = name.split("+")
            # wtype's keyboard is new to the compositor each time: give it a moment to be set up before the
            # key, and to stay after it, or the key never lands.
            typed = ["-s", "300"] + [a for m in modifiers for a in ("-M", m)]
            typed += ["-P", key, "-s", "50", "-p", key] + [a for m in modifiers for a in ("-m", m)] + ["-s", "300"]
            subprocess.run(["wtype", *typed], env=self.env, check=True, timeout=20)

        def press_close_button(self):
            # sway's kill is what its close button does: xdg_toplevel.close to the window.
            self.session.swaymsg("[con_id=%s]" % self.window, "kill")

        def screenshot(self):
            left, top, width, height = self.window_origin()
            ppm = subprocess.run(
                ["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (left, top, width, height), "-"],
                env=self.env,
                capture_output=True,
                check=True,
                timeout=20,
            ).stdout
            return Picture(ppm)

        def save_evidence(self, picture, name):
            super().save_evidence(picture, "wayland-" + name)

    return WaylandGameTest


def cpu_seconds(pid):
    """User plus system CPU seconds the process has used so far, from /proc."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_command(argv):
    """harness_wayland.py [--cpu-of-sway FILE] -- COMMAND...: COMMAND's status."""
    options = {"--cpu-of-sway": None}
    while argv[:1] and argv[0] in options and len(argv) > 1:
        options[argv[0]], argv = argv[1], argv[2:]
    if argv[:1] != ["--"] or len(argv) < 2:
        sys.stderr.write("usage: harness_wayland.py [--cpu-of-sway FILE] -- COMMAND...\n")
        return 2
    session = SwaySession()
    try:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        before = cpu_seconds(session.sway.pid)
        status = subprocess.run(argv[1:], env=dict(env, **session.env)).returncode
        if options["--cpu-of-sway"]:
            with open(options["--cpu-of-sway"], "w") as out:
                out.write("%.3f\n" % (cpu_seconds(session.sway.pid) - before))
        return status
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(run_command(sys.argv[1:]))
