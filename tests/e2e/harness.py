"""Runs the real game in a real X window on a private Xvfb server, drives it with xdotool and reads the
window back with screenshots. Each test gets its own server and its own play folder."""

import ctypes
import ctypes.util
import importlib
import os
import resource
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

TITLE = "Korvandel vIvazod"
BACKGROUND = (0, 240, 0)
PLAYER = (0, 82, 172)
HAZARD = (230, 41, 55)
TEXT = (80, 80, 80)
TEXT_BLANK_TOP_ROWS = 2  # raylib's font starts its ink this far below the y given to DrawText; ours at it


def ink_top_rows(y):
    """The rows where the ink of a text drawn at y may start."""
    return range(y, y + TEXT_BLANK_TOP_ROWS + 1)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class Picture:
    """An RGB picture read from a binary PPM."""

    def __init__(self, ppm):
        fields = []
        position = 0
        while len(fields) < 4:
            while ppm[position : position + 1].isspace():
                position += 1
            if ppm[position : position + 1] == b"#":
                position = ppm.index(b"\n", position)
                continue
            end = position
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[position:end])
            position = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[position + 1 :]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset : offset + 3])

    def pixels_of(self, colour, box=None):
        """The (x, y) of every pixel of exactly this colour, within box = (left, top, right, bottom)."""
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        found = []
        for y in range(top, bottom):
            row = self.data[(y * self.width + left) * 3 : (y * self.width + right) * 3]
            for x in range(right - left):
                if tuple(row[x * 3 : x * 3 + 3]) == colour:
                    found.append((left + x, y))
        return found

    def bounds_of(self, colour, box=None):
        """(left, top, right, bottom), exclusive, of the pixels of this colour, or None."""
        found = self.pixels_of(colour, box)
        if not found:
            return None
        xs = [x for x, _ in found]
        ys = [y for _, y in found]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def save_png(self, path):
        subprocess.run(["convert", "ppm:-", path], input=self.header() + self.data, check=True)

    def header(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height)


class GameTest(unittest.TestCase):
    """Base of the end-to-end tests: an Xvfb server per test, the game started in a fresh play folder."""

    binary = None
    assets = None
    screen = (1024, 1024)  # the display's size; a test of a short screen gives its own
    depth = 24  # the display's default depth; a test of a deep-colour screen gives its own

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="korvandel-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.start_display()
        self.game = None
        self.addCleanup(self.stop_game)  # cleanups run last first: the game goes before its X server

    def stop_game(self):
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.game is not None and self.game.stdout is not None:
            self.game.stdout.close()

    def command(self):
        """The command line that starts the game."""
        return [self.binary]

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx%d" % (*self.screen, self.depth), "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.addCleanup(self.xvfb.wait)
        self.addCleanup(self.xvfb.terminate)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        self.assertTrue(number, "Xvfb did not start")
        # Only this X server: never a developer's own desktop, X or Wayland.
        self.env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        # The game picks X11 itself, as on a player's desktop. This machine has no sound card, so SDL's
        # audio is its dummy driver (a player's finds their card); raylib draws with OpenGL, which under Xvfb
        # is Mesa's software renderer.
        self.env.update(DISPLAY=":" + number, SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")

    def start_game(self, high_score="0", music=True, env=None, closed_fds=(), file_size_limit=None, output=None):
        """Starts the game in the play folder (with the descriptors closed_fds closed), waits for its window
        and returns the window id. file_size_limit sets RLIMIT_FSIZE, in bytes, for the game alone. Its
        standard output and error go to the log file; with output="copied" through a pipe that the test
        copies into the log file (so a file-size limit does not reach the log); with output="pipe" into a
        pipe whose read end is self.output_pipe, left unread for the test to close."""
        if high_score is not None:
            with open(os.path.join(self.folder, "hs.txt"), "w") as out:
                out.write(high_score)
        music_file = os.path.join(self.assets, "goodmusic.mp3")
        if music and os.path.exists(music_file):
            shutil.copy(music_file, self.folder)
        self.log_path = os.path.join(self.folder, "game.log")

        def prepare_child():
            for fd in closed_fds:
                os.close(fd)
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        with open(self.log_path, "w") as log:
            self.game = subprocess.Popen(
                self.command(),
                cwd=self.folder,
                env=dict(self.env, **(env or {})),
                stdout=subprocess.PIPE if output in ("copied", "pipe") else log,
                stderr=subprocess.STDOUT,
                preexec_fn=prepare_child if closed_fds or file_size_limit is not None else None,
            )
        self.output_pipe = self.game.stdout
        if output == "copied":
            threading.Thread(target=copy_output, args=(self.game.stdout, self.log_path), daemon=True).start()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            found = self.find_window()
            if found:
                self.window = found
                time.sleep(0.3)  # let it present a few frames
                return self.window
            self.assertIsNone(self.game.poll(), "the game exited early:\n" + self.log())
            time.sleep(0.05)
        self.fail(
            "no window titled %r appeared.\nThe game's log:\n%s\nThe windows:\n%s" % (TITLE, self.log(), self.windows())
        )

    def find_window(self):
        """The game's window id, or None while there is none."""
        found = self.xdotool("search", "--name", TITLE, check=False)
        return found.split()[0] if found.strip() else None

    def windows(self):
        """The display's windows, described for a failure's message."""
        windows = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True)
        return windows.stdout + windows.stderr

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check:
            self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def window_origin(self):
        """The window's top-left corner on the screen."""
        geometry = dict(
            line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.window).split()
        )
        return int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"])

    def move_mouse(self, x, y):
        """Moves the cursor to (x, y) inside the window."""
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))

    def click(self):
        """A left click held for about 50 ms, as a player's is: raylib keeps only the button's last state
        in a frame, so it loses a press and release that arrive together."""
        self.xdotool("mousedown", "1")
        time.sleep(0.05)
        self.xdotool("mouseup", "1")

    def instant_click(self):
        """A press and release with one timestamp, both landing within one frame."""
        self.xdotool("click", "1")

    def key(self, name):
        """A key held for about 50 ms, like a click (raylib loses a key's press and release in one frame),
        typed as a player types: on the keyboard (XTest), into the window given the focus. The X server then
        knows the key is down and up again, even when the key (Escape) closes the window before it is let
        go, so the next game never starts with a key held."""
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("keydown", name)
        time.sleep(0.05)
        self.xdotool("keyup", name)

    def press_close_button(self):
        """Sends the window what a window manager sends when its close button is pressed: WM_DELETE_WINDOW."""
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        assert display, "no X display " + self.env["DISPLAY"]
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(self.window)
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(display, int(self.window), 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
        xlib.XCloseDisplay(display)

    def screenshot(self):
        """The window's picture as the X server shows it."""
        ppm = subprocess.run(
            ["import", "-window", self.window, "-depth", "8", "ppm:-"],
            env=self.env,
            capture_output=True,
            check=True,
            timeout=20,  # import can hang on a window that is destroyed while it reads it
        ).stdout
        return Picture(ppm)

    def wait_for(self, condition, seconds, what):
        """Takes screenshots until condition(picture) holds; returns that picture."""
        deadline = time.monotonic() + seconds
        while True:
            picture = self.screenshot()
            if condition(picture):
                return picture
            if time.monotonic() > deadline:
                self.fail("timed out waiting for " + what)
            time.sleep(0.02)

    def wait_exit(self, seconds=10):
        try:
            return self.game.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail("the game was still running %d s later. Its log:\n%s" % (seconds, self.log()))

    def log(self):
        with open(self.log_path) as log:
            return log.read()

    def read_play_file(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as source:
            return source.read()

    def save_evidence(self, picture, name):
        save_evidence(picture, name)


def copy_output(pipe, path):
    """Copies what the game writes into the pipe to the file at path as it comes, until either end closes."""
    with open(path, "ab", buffering=0) as log:
        try:
            while True:
                chunk = os.read(pipe.fileno(), 65536)
                if not chunk:
                    return
                log.write(chunk)
        except OSError:
            return


def save_evidence(picture, name):
    """Keeps a screenshot where a developer can look at it, when E2E_SCREENSHOTS names a folder. The folder
    must be absolute: ctest runs each test inside the build tree, and nothing tells where ctest itself was
    started (scripts/test.sh makes a relative folder absolute before it moves)."""
    folder = os.environ.get("E2E_SCREENSHOTS")
    if folder:
        if not os.path.isabs(folder):
            raise ValueError("E2E_SCREENSHOTS must be an absolute folder, not %r" % folder)
        os.makedirs(folder, exist_ok=True)
        picture.save_png(os.path.join(folder, name))


# Other display systems run the same tests: KORVANDEL_E2E_MODE names a module whose mode_game_test(GameTest)
# gives a GameTest that reaches its display its own way.
MODES = {"wayland": "harness_wayland", "wine": "wine_mode"}
_mode = os.environ.get("KORVANDEL_E2E_MODE", "")
if _mode:
    GameTest = importlib.import_module(MODES[_mode]).mode_game_test(GameTest)
# A build for another machine (arm64) runs under its emulator, on whichever display (qemu_mode.py).
if os.environ.get("KORVANDEL_E2E_EMULATOR"):
    GameTest = importlib.import_module("qemu_mode").mode_game_test(GameTest)


def main():
    """Entry of every test file: test.py BINARY ASSETS_FOLDER."""
    import sys

    GameTest.binary = os.path.abspath(sys.argv[1])
    GameTest.assets = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)  # after the two: unittest's own, -k say
