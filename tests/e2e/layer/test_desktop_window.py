"""What only our layer promises of the desktop window: it belongs to the game's menu entry (its X11 class or
Wayland app_id is the entry's id, and on X11 it carries the game's icon), and on a screen too short for
800x800 it is the largest window that fits, showing the whole picture scaled, the pointer taken back to the
picture, while screenshots stay 800x800. Run on X11 (Xvfb, with openbox for a title bar) and on Wayland."""

import json
import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, PLAYER, TEXT, GameTest, main  # noqa: E402

MENU_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "packaging",
                          "org.korvandel.vivazod.desktop")
MENU_ENTRY_ID = "org.korvandel.vivazod"
WAYLAND = os.environ.get("KORVANDEL_E2E_MODE") == "wayland"
WINE = os.environ.get("KORVANDEL_E2E_MODE") == "wine"


class DesktopWindowTest(GameTest):
    @unittest.skipIf(WINE, "on Windows the window is the program's own, with the program's icon")
    def test_the_window_belongs_to_the_menu_entry(self):
        # The entry is found by its file's name, or by the class it states the window has.
        with open(MENU_ENTRY) as entry:
            self.assertIn("StartupWMClass=%s\n" % MENU_ENTRY_ID, entry.read())
        self.start_game(music=False)
        if WAYLAND:
            # SDL 2.26 sends no icon on Wayland (no such request existed then): the app_id leads the desktop
            # to the entry, and so to its icon.
            self.assertEqual(self.game_node()["app_id"], MENU_ENTRY_ID)
        else:
            self.assertEqual(self.xprop("WM_CLASS"), 'WM_CLASS(STRING) = "%s", "%s"' % (MENU_ENTRY_ID, MENU_ENTRY_ID))
            icon = self.xprop("-notype", "32c", "_NET_WM_ICON")
            values = [int(v) for v in icon.split("=", 1)[1].replace(",", " ").split()]
            width, height, pixels = values[0], values[1], values[2:]
            self.assertEqual((width, height, len(pixels)), (64, 64, 64 * 64))
            # The generator's picture: the blue disc at its centre-right, the green field, clear corners.
            argb = lambda x, y: pixels[y * width + x]  # noqa: E731
            self.assertEqual(argb(40, 40), 0xFF000000 | PLAYER[0] << 16 | PLAYER[1] << 8 | PLAYER[2])
            self.assertEqual(argb(50, 60) & 0xFFFFFFFF, 0xFF000000 | BACKGROUND[1] << 8)
            self.assertEqual(argb(0, 0) >> 24, 0)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def xprop(self, *args):
        result = subprocess.run(["xprop", "-id", self.window, *args], env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()


class ShortScreenTest(GameTest):
    screen = (1024, 700)

    def start_display(self):
        super().start_display()
        if not WAYLAND:
            # A window manager, for the title bar it puts above the window and the work area it reports.
            self.window_manager = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
            )
            self.addCleanup(self.window_manager.wait)
            self.addCleanup(self.window_manager.terminate)
            self.wait_for_window_manager()

    def wait_for_window_manager(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            check = subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True, text=True
            )
            if "window id" in check.stdout:
                return
            time.sleep(0.05)
        self.fail("openbox did not start")

    def frame(self):
        """The title bar and borders around the window: (left, right, top, bottom)."""
        if WAYLAND:
            node = self.game_node()
            rect, inner = node["rect"], node["window_rect"]
            return inner["x"], rect["width"] - inner["x"] - inner["width"], inner["y"], rect["height"] - inner["y"] - inner["height"]
        # openbox sets the property once it has framed the window, which may be after the window shows:
        # waited for, as a player's eye waits for the title bar.
        deadline = time.monotonic() + 5
        while True:
            extents = subprocess.run(
                ["xprop", "-id", self.frame_window(), "-notype", "_NET_FRAME_EXTENTS"], env=self.env,
                capture_output=True, text=True
            ).stdout
            if "=" in extents:
                return tuple(int(v) for v in extents.split("=", 1)[1].split(","))
            if time.monotonic() > deadline:
                self.fail("openbox gave the window no _NET_FRAME_EXTENTS within 5 s: %r" % extents)
            time.sleep(0.05)

    def frame_window(self):
        return self.window  # openbox sets _NET_FRAME_EXTENTS on the client window itself

    def place_on_screen(self):
        """(left, top, width, height) of the window's inside on the screen. xdotool's geometry of a window
        inside a window manager's frame adds the frame's offset once more: xwininfo's absolute corner."""
        if WAYLAND:
            return self.window_origin()
        info = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True, text=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def test_the_whole_waiting_screen_fits_and_the_pointer_is_where_the_disc_is(self):
        self.start_game(high_score="4321", music=False)
        # The frame first: openbox tells it as it frames and places the window.
        frame_left, frame_right, frame_top, frame_bottom = self.frame()
        left, top, width, height = self.place_on_screen()
        if not WAYLAND:
            self.assertGreater(frame_top, 0, "openbox's title bar")
        # The largest square that fits, title bar and all, inside the screen.
        self.assertEqual(width, height)
        if WINE:
            # SDL on Windows reckons the frame by Windows' metrics (wine's caption and borders), which then
            # become openbox's frame: a few pixels apart.
            self.assertLessEqual(height, self.screen[1] - frame_top - frame_bottom)
            self.assertGreaterEqual(height, self.screen[1] - frame_top - frame_bottom - 8)
        else:
            self.assertEqual(height, self.screen[1] - frame_top - frame_bottom)
        self.assertGreaterEqual(top - frame_top, 0)
        self.assertLessEqual(top + height + frame_bottom, self.screen[1])
        self.assertGreaterEqual(left - frame_left, 0)
        self.assertLessEqual(left + width + frame_right, self.screen[0])
        self.assertIn("INFO: DISPLAY: Window opened: 800 x 800", self.log())

        # The waiting screen, scaled: the score at the top-left, the high score at the top-right, the prompt
        # across the middle, the field's green down to the bottom edge.
        self.move_mouse(width // 2, height * 3 // 4)
        picture = self.wait_for(lambda p: p.pixel(width // 2, height * 3 // 4) == PLAYER, 5, "the disc at the cursor")
        self.save_evidence(picture, "short-screen-waiting.png")
        self.assertEqual((picture.width, picture.height), (width, height))
        scale = height / 800
        score = picture.bounds_of(TEXT, (0, 0, width // 4, int(60 * scale)))
        self.assertIsNotNone(score, "the score")
        self.assertLessEqual(abs(score[0] - 10 * scale), 2)
        high_score = picture.bounds_of(TEXT, (width // 2, 0, width, int(60 * scale)))
        self.assertIsNotNone(high_score, "the high score")
        self.assertLessEqual(abs(high_score[2] - 790 * scale), 3)
        prompt = picture.bounds_of(TEXT, (0, int(380 * scale), width, int(440 * scale)))
        self.assertIsNotNone(prompt, "the prompt")
        self.assertLessEqual(abs((prompt[0] + prompt[2]) / 2 - width / 2), 3)
        self.assertEqual(picture.pixel(2, height - 1), BACKGROUND)
        self.assertEqual(picture.pixel(width - 1, height - 1), BACKGROUND)

        # Wherever the pointer goes, the disc is centred under it.
        for x, y in ((100, height - 100), (width - 30, 40), (width // 2, height // 2)):
            self.move_mouse(x, y)
            self.wait_for(lambda p: self.centred_at(p, x, y), 5, "the disc centred at (%d, %d)" % (x, y))

        # A click at the window's centre starts a game: the prompt goes.
        self.click()
        picture = self.wait_for(
            lambda p: p.bounds_of(TEXT, (0, int(380 * scale), width, int(440 * scale))) is None, 5, "the game to start"
        )
        self.save_evidence(picture, "short-screen-playing.png")

        # The game still draws 800x800: so does a screenshot.
        self.key("F12")
        self.wait_for(lambda _: self.read_play_file("screenshot000.png"), 5, "the screenshot")
        header = self.read_play_file("screenshot000.png")[:24]
        self.assertEqual(struct.unpack(">II", header[16:24]), (800, 800))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    @staticmethod
    def centred_at(picture, x, y):
        """Whether the disc's centre is within a pixel of (x, y), the pixel itself the disc's."""
        box = picture.bounds_of(PLAYER)
        return (
            box is not None
            and picture.pixel(x, y) == PLAYER
            and abs((box[0] + box[2]) / 2 - x) <= 1
            and abs((box[1] + box[3]) / 2 - y) <= 1
        )


if __name__ == "__main__":
    main()
