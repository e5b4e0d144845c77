"""What only our layer promises of the screens and desktops players have: the disc starting under the pointer
(or in the middle of the field), a deep-colour X display whose default visual is 30 bits, a window manager
that never maps the window."""

import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, PLAYER, TEXT, GameTest, main  # noqa: E402

WAYLAND = os.environ.get("KORVANDEL_E2E_MODE") == "wayland"
WINE = os.environ.get("KORVANDEL_E2E_MODE") == "wine"


class StartingDiscTest(GameTest):
    """Before the pointer first moves, the disc is where the player expects it."""

    def disc_centre(self, picture):
        box = picture.bounds_of(PLAYER)
        self.assertIsNotNone(box, "the disc")
        return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2

    @unittest.skipIf(WAYLAND, "a Wayland client learns where the pointer is only as it enters the window")
    def test_a_pointer_over_the_window_at_start_has_the_disc_under_it(self):
        # The window opens centred on the 1024 x 1024 screen: its corner at (112, 112).
        self.xdotool("mousemove", str(112 + 300), str(112 + 600))
        self.start_game(music=False)
        picture = self.wait_for(lambda p: p.bounds_of(PLAYER) is not None, 5, "the disc")
        self.save_evidence(picture, "start-under-pointer.png")
        x, y = self.disc_centre(picture)
        self.assertLessEqual(abs(x - 300), 1, (x, y))
        self.assertLessEqual(abs(y - 600), 1, (x, y))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_pointer_elsewhere_has_the_disc_in_the_middle_of_the_field(self):
        self.xdotool("mousemove", "5", "5")
        self.start_game(music=False)
        picture = self.wait_for(lambda p: p.bounds_of(PLAYER) is not None, 5, "the disc")
        self.save_evidence(picture, "start-pointer-elsewhere.png")
        x, y = self.disc_centre(picture)
        self.assertLessEqual(abs(x - 400), 1, (x, y))
        self.assertLessEqual(abs(y - 400), 1, (x, y))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


@unittest.skipIf(WAYLAND, "a Wayland compositor has no default visual")
class DeepColourTest(GameTest):
    """AMD, Intel and NVIDIA drivers all offer a default depth of 30 bits (10 a channel)."""

    depth = 30

    def test_a_30_bit_default_visual_still_opens_the_window_in_the_games_colours(self):
        self.start_game(high_score="0", music=False)
        self.move_mouse(400, 600)
        picture = self.wait_for(lambda p: p.pixel(400, 600) == PLAYER, 5, "the disc at the cursor")
        self.save_evidence(picture, "deep-colour-waiting.png")
        self.assertEqual(picture.pixel(5, 790), BACKGROUND)
        self.assertIsNotNone(picture.bounds_of(TEXT, (0, 380, 800, 440)), "the prompt")
        if not WINE:
            # Which visual, said once: a 24- or 32-bit TrueColor one.
            self.assertRegex(self.log(), r"INFO: DISPLAY: The screen's default visual is 30-bit: the window "
                                         r"uses the (24|32)-bit TrueColor visual 0x[0-9a-f]+\n")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


SUBSTRUCTURE_REDIRECT_MASK = 1 << 20


@unittest.skipIf(WAYLAND or WINE, "a stuck X window manager, as X11 players meet it")
class WindowManagerThatNeverMapsTest(GameTest):
    """A window manager that takes the window's map request and never answers it: hung, or broken."""

    def hold_map_requests(self):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        self.assertTrue(display, "no X display")
        # The window manager's part: map requests come here instead, and nobody reads them.
        xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_REDIRECT_MASK)
        xlib.XSync(display, 0)
        self.addCleanup(xlib.XCloseDisplay, display)

    def test_the_log_says_so_within_seconds_and_the_game_ends_with_status_1(self):
        self.hold_map_requests()
        started = time.monotonic()
        self.log_path = os.path.join(self.folder, "game.log")
        with open(self.log_path, "w") as log:
            self.game = subprocess.Popen([self.binary], cwd=self.folder, env=self.env, stdout=log,
                                         stderr=subprocess.STDOUT)
        said = "WARNING: DISPLAY: The window manager has not shown the window after 3 s"
        while said not in self.log() and time.monotonic() - started < 10:
            self.assertIsNone(self.game.poll(), self.log())
            time.sleep(0.1)
        self.assertIn(said, self.log())
        self.assertLess(time.monotonic() - started, 6, "said within a few seconds")
        self.assertEqual(self.wait_exit(30), 1)
        self.assertGreater(time.monotonic() - started, 14, "a slow window manager gets its time")
        self.assertRegex(self.log(), r"WARNING: DISPLAY: The window manager never showed the window: .*\n"
                                     r"FATAL: Failed to initialize Graphic Device\n$")


if __name__ == "__main__":
    main()
