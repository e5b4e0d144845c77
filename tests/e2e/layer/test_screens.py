"""What only our layer promises of the screens and desktops players have: a window of whatever size the
desktop gives (a tiling compositor's tile) showing the whole picture centred with the disc under the pointer,
the disc starting under the pointer (or in the middle of the field), a deep-colour X display whose default
visual is 30 bits, a window manager that never maps the window."""

import ctypes
import ctypes.util
import os
import re
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, PLAYER, TEXT, GameTest, main  # noqa: E402

WAYLAND = os.environ.get("KORVANDEL_E2E_MODE") == "wayland"
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows", "wine-run.sh")
BLACK = (0, 0, 0)
WINE = os.environ.get("KORVANDEL_E2E_MODE") == "wine"
FULL_SCREEN = "INFO: DISPLAY: Full screen\n"  # what the game says once a switch is done
BACK_FROM_FULL_SCREEN = "INFO: DISPLAY: Back from full screen\n"


def place_of_picture(width, height):
    """Where a width x height window shows the 800 x 800 picture: (left, top, side)."""
    whole = min(width // 800, height // 800)
    side = 800 * whole if whole >= 1 else min(width, height)
    return (width - side) // 2, (height - side) // 2, side


def disc_box(picture):
    return picture.bounds_of(PLAYER)


class PlacedPictureMixin:
    """Checks that the window shows the whole picture at its place, and the disc under the pointer."""

    def assert_disc_under_pointer_everywhere(self, evidence):
        _, _, width, height = self.window_origin() if WAYLAND else self.place_on_screen()
        left, top, side = place_of_picture(width, height)
        scale = side / 800
        # Three places over the field: near a corner, the middle, near the opposite corner.
        for game_x, game_y in ((100, 150), (400, 600), (700, 650)):
            x, y = left + int((game_x + 0.5) * scale), top + int((game_y + 0.5) * scale)
            self.move_mouse(x, y)

            def centred(p):
                box = disc_box(p)
                return box is not None and abs((box[0] + box[2]) / 2 - x) <= 2 and abs((box[1] + box[3]) / 2 - y) <= 2

            picture = self.wait_for(centred, 5, "the disc at (%d, %d) in the window, (%d, %d) in the game"
                                    % (x, y, game_x, game_y))
        self.save_evidence(picture, evidence)
        # The whole field shows: its bottom row and its right column are the field's, inside the place.
        self.assertEqual(picture.pixel(left + 2, top + side - 1), BACKGROUND)
        self.assertEqual(picture.pixel(left + side - 1, top + 2), BACKGROUND)
        # And black beyond it.
        if left > 0:
            self.assertEqual(picture.pixel(left - 1, top + side // 2), BLACK)
            self.assertEqual(picture.pixel(left + side, top + side // 2), BLACK)
        if top > 0:
            self.assertEqual(picture.pixel(left + side // 2, top - 1), BLACK)
            self.assertEqual(picture.pixel(left + side // 2, top + side), BLACK)
        return picture

    def place_on_screen(self):
        info = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True, text=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


@unittest.skipUnless(WAYLAND, "sway's tiling")
class TiledOnAShortScreenTest(PlacedPictureMixin, GameTest):
    """sway's default layout: the window is its tile, whatever size was asked for."""

    screen = (1024, 700)
    tiling = True

    def test_the_tile_shows_the_whole_picture_centred_and_the_disc_under_the_pointer(self):
        self.start_game(music=False)
        node = self.game_node()
        self.assertFalse(node.get("type") == "floating_con", "a tiled window")
        picture = self.assert_disc_under_pointer_everywhere("tiled-%dx%d.png" % self.screen)
        self.assertIsNotNone(picture.bounds_of(TEXT), "the texts")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


class TiledOnAWideScreenTest(TiledOnAShortScreenTest):
    screen = (1366, 768)


@unittest.skipUnless(WAYLAND, "a floating window shrunk to fit a short Wayland output")
class FloatingOnAShortScreenTest(PlacedPictureMixin, GameTest):
    screen = (1024, 700)

    def test_a_window_shrunk_to_fit_has_the_disc_under_the_pointer(self):
        self.start_game(music=False)
        self.assert_disc_under_pointer_everywhere("floating-%dx%d.png" % self.screen)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


class WindowManagerMixin:
    """openbox on X11, for the title bar, the work area and full screen as a desktop has them."""

    def start_window_manager(self):
        if WAYLAND:
            return
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.window_manager.wait)
        self.addCleanup(self.window_manager.terminate)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in check.stdout:
                return
            time.sleep(0.05)
        self.fail("openbox did not start")

    def window_size(self):
        return (self.window_origin() if WAYLAND else self.place_on_screen())[2:]

    def wait_for_window_size(self, size, what):
        deadline = time.monotonic() + 10
        while self.window_size() != size:
            self.assertLess(time.monotonic(), deadline, "%s: the window is %s, not %s" % (what, self.window_size(), size))
            time.sleep(0.05)

    def switch_screen(self, key, size, said):
        """Presses key and waits until the window has the size and the game has said it switched. The size
        alone is not enough: SDL 2.30 and later (Debian 13's 2.32) watch the window manager resize the window
        for up to 100 ms inside the switch, then put the pointer back where SDL last saw it in the window, so
        a pointer moved as soon as the size shows would be moved back under it."""
        said_before = self.log().count(said)
        self.key(key)
        self.wait_for_window_size(size, key)
        deadline = time.monotonic() + 10
        while self.log().count(said) == said_before:
            self.assertLess(time.monotonic(), deadline, "%s: the game did not say %r" % (key, said))
            time.sleep(0.05)

    def assert_screenshot_is_the_games_own_size(self):
        self.key("F12")
        self.wait_for(lambda _: self.read_play_file("screenshot000.png"), 5, "the screenshot")
        header = self.read_play_file("screenshot000.png")[:24]
        self.assertEqual(struct.unpack(">II", header[16:24]), (800, 800))


class FullScreenTest(WindowManagerMixin, PlacedPictureMixin, GameTest):
    """F11 and Alt+Enter switch to full screen and back: the field centred at the largest whole multiple, or
    the largest that fits a screen shorter than 800, black around it."""

    screen = (2560, 1600)

    def setUp(self):
        super().setUp()
        self.start_window_manager()

    def test_f11_and_alt_enter_switch_to_full_screen_and_back(self):
        self.start_game(music=False)
        before = self.window_size()
        self.assertEqual(before, (800, 800))
        for press, back in (("F11", "F11"), ("alt+Return", "alt+Return"), ("F11", "alt+Return")):
            self.switch_screen(press, self.screen, FULL_SCREEN)
            picture = self.assert_disc_under_pointer_everywhere(
                "full-screen-%dx%d.png" % self.screen if press == "F11" else "full-screen-alt-enter.png")
            left, top, side = place_of_picture(*self.screen)
            self.assertEqual(side, 800 * min(self.screen[0] // 800, self.screen[1] // 800) or min(self.screen))
            self.assertIsNotNone(picture.bounds_of(TEXT, (left, top, left + side, top + side // 10)), "the score")
            self.switch_screen(back, before, BACK_FROM_FULL_SCREEN)
        self.assert_screenshot_is_the_games_own_size()
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


class FullScreenOnAShortScreenTest(FullScreenTest):
    screen = (1024, 700)

    def test_f11_and_alt_enter_switch_to_full_screen_and_back(self):
        self.start_game(music=False)
        before = self.window_size()
        self.switch_screen("F11", self.screen, FULL_SCREEN)
        self.assert_disc_under_pointer_everywhere("full-screen-%dx%d.png" % self.screen)
        self.switch_screen("F11", before, BACK_FROM_FULL_SCREEN)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


def set_xft_dpi(env, dpi):
    """What GNOME and KDE (and xrdb) do at a scale: the root window's resources say Xft.dpi."""
    subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                    "Xft.antialias:\t1\nXft.dpi:\t%d\n" % dpi], env=env, check=True)


@unittest.skipIf(WAYLAND or WINE, "Xft.dpi is X11's scale")
class HighDensityX11Test(WindowManagerMixin, PlacedPictureMixin, GameTest):
    """GNOME or KDE at a scale of 2 on X11: Xft.dpi is 192."""

    screen = (2560, 1700)

    def test_a_scale_of_2_opens_the_window_at_1600_sharp_with_the_pointer_mapped(self):
        self.start_window_manager()
        set_xft_dpi(self.env, 192)
        self.start_game(music=False)
        self.assertEqual(self.window_size(), (1600, 1600))
        self.assertIn("INFO: DISPLAY: The screen's scale is 2: the window is 1600 x 1600, the picture shown 2 "
                      "times", self.log())
        picture = self.assert_disc_under_pointer_everywhere("scale-2-x11.png")
        # Sharp: only the game's colours, each picture pixel a 2 x 2 square.
        colours = {picture.pixel(x, y) for x in range(0, 1600, 5) for y in range(0, 1600, 5)}
        self.assertLessEqual(colours, {BACKGROUND, PLAYER, TEXT})
        text = picture.bounds_of(TEXT, (0, 0, 400, 120))
        self.assertEqual((text[0] % 2, text[1] % 2), (0, 0), "the score's ink starts on a picture pixel's edge")
        self.assert_screenshot_is_the_games_own_size()
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)



@unittest.skipIf(WAYLAND or WINE, "Xft.dpi is X11's scale")
class HighDensityOnAShortX11ScreenTest(WindowManagerMixin, PlacedPictureMixin, GameTest):
    """A scale of 2 on a screen that does not hold 1600 rows: the largest whole multiple it holds, 1."""

    screen = (1920, 1080)

    def test_the_window_is_the_largest_whole_multiple_the_screen_holds(self):
        self.start_window_manager()
        set_xft_dpi(self.env, 192)
        self.start_game(music=False)
        self.assertEqual(self.window_size(), (800, 800))
        self.assert_disc_under_pointer_everywhere("scale-2-x11-1080.png")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


@unittest.skipUnless(WINE, "Windows' monitor DPI")
class HighDensityWindowsTest(WindowManagerMixin, PlacedPictureMixin, GameTest):
    """Windows at 200% (LogPixels 192): the program is aware of each monitor's DPI, so the scaling is the
    game's: 1600 x 1600 device pixels."""

    screen = (2560, 1700)

    def setUp(self):
        super().setUp()
        # What Windows' display settings write at 200%; wine reads it as the screen's DPI.
        subprocess.run([WINE_RUN, self.wine_prefix, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", "192", "/f"], env=self.env, check=True, capture_output=True,
                       timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=60)
        self.start_window_manager()

    def test_200_percent_opens_the_window_at_1600_sharp_with_the_pointer_mapped(self):
        self.start_game(music=False)
        self.assertEqual(self.window_size(), (1600, 1600), self.log())
        picture = self.assert_disc_under_pointer_everywhere("scale-2-windows.png")
        colours = {picture.pixel(x, y) for x in range(0, 1600, 5) for y in range(0, 1600, 5)}
        self.assertLessEqual(colours, {BACKGROUND, PLAYER, TEXT})
        self.assert_screenshot_is_the_games_own_size()
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


@unittest.skipUnless(WAYLAND, "a Wayland output's scale")
class HighDensityWaylandTest(GameTest):
    """sway's `output scale 2`: the window stays 800 x 800 in the compositor's logical pixels, its buffers have
    the output's 1600 x 1600 device pixels, the picture twice its size in them, sharp."""

    screen = (2048, 2048)  # device pixels: 1024 x 1024 logical
    output_scale = 2

    def test_a_scale_of_2_gives_buffers_of_1600_sharp_with_the_pointer_mapped(self):
        self.start_game(music=False)
        self.assertEqual(self.window_origin()[2:], (800, 800))
        self.assertIn("INFO: DISPLAY: The output's scale is 2: the window's buffers are 1600 x 1600", self.log())
        for x, y in ((100, 150), (400, 600), (700, 650)):
            self.move_mouse(x, y)  # logical pixels of the window

            def centred(p):
                box = p.bounds_of(PLAYER)
                return box is not None and abs((box[0] + box[2]) / 2 - 2 * x) <= 2 and abs((box[1] + box[3]) / 2 - 2 * y) <= 2

            picture = self.wait_for(centred, 5, "the disc at (%d, %d)" % (x, y))
        self.save_evidence(picture, "scale-2.png")
        self.assertEqual((picture.width, picture.height), (1600, 1600), "grim reads the output's device pixels")
        colours = {picture.pixel(x, y) for x in range(0, 1600, 5) for y in range(0, 1600, 5)}
        self.assertLessEqual(colours, {BACKGROUND, PLAYER, TEXT}, "only the game's colours: nothing blended")
        self.key("F12")
        self.wait_for(lambda _: self.read_play_file("screenshot000.png"), 5, "the screenshot")
        self.assertEqual(struct.unpack(">II", self.read_play_file("screenshot000.png")[16:24]), (800, 800))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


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
        if WAYLAND:
            self.session.swaymsg("seat", "seat0", "cursor", "set", "5", "5")
        else:
            self.xdotool("mousemove", "5", "5")
        self.start_game(music=False)
        picture = self.wait_for(lambda p: p.bounds_of(PLAYER) is not None, 5, "the disc")
        self.save_evidence(picture, "start-pointer-elsewhere.png")
        x, y = self.disc_centre(picture)
        self.assertLessEqual(abs(x - 400), 1, (x, y))
        self.assertLessEqual(abs(y - 400), 1, (x, y))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


@unittest.skipIf(WAYLAND or WINE, "X11's visuals: a Wayland compositor has none, and under wine they are wine's")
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
            self.game = subprocess.Popen(self.command(), cwd=self.folder, env=self.env, stdout=log,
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
