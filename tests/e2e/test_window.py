"""The waiting screen in a real window, the disc following the cursor, Escape, and no display at all."""

import os
import subprocess
import sys

from harness import BACKGROUND, PLAYER, TEXT, GameTest, main


class WindowTest(GameTest):
    def test_waiting_screen_follows_the_cursor_and_escape_ends_with_status_0(self):
        self.start_game(high_score="0")
        _, _, width, height = self.window_origin()
        self.assertEqual((width, height), (800, 800))

        self.move_mouse(300, 500)
        picture = self.wait_for(lambda p: p.pixel(300, 500) == PLAYER, 5, "the disc at the cursor")
        self.save_evidence(picture, "waiting-screen.png")

        # A disc of radius 20 around the cursor, on the plain green background.
        self.assertEqual(picture.bounds_of(PLAYER), (280, 480, 320, 520))
        self.assertEqual(picture.pixel(5, 795), BACKGROUND)
        self.assertEqual(picture.pixel(790, 790), BACKGROUND)

        # "0" in the top-left corner, the high score right-aligned 10 pixels from the right edge, the prompt
        # with its top edge on the centre line, centred.
        score = picture.bounds_of(TEXT, (0, 0, 100, 60))
        self.assertEqual(score[:2], (10, 10))
        high_score = picture.bounds_of(TEXT, (400, 0, 800, 60))
        self.assertEqual(high_score[1], 10)
        self.assertLessEqual(high_score[2], 790)
        self.assertGreaterEqual(high_score[2], 786)  # the last glyph column may be blank
        prompt = picture.bounds_of(TEXT, (0, 380, 800, 440))
        self.assertEqual(prompt[1], 400)
        self.assertLessEqual(abs((prompt[0] + prompt[2]) / 2 - 400), 3)
        self.assertIsNone(picture.bounds_of(TEXT, (0, 60, 800, 380)))

        self.move_mouse(650, 120)
        self.wait_for(lambda p: p.bounds_of(PLAYER) == (630, 100, 670, 140), 5, "the disc to follow")

        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.read_play_file("hs.txt"), b"0")

    def test_f12_saves_numbered_screenshots_without_overwriting(self):
        with open(os.path.join(self.folder, "screenshot000.png"), "wb") as existing:
            existing.write(b"keep me")
        self.start_game()
        self.key("F12")
        self.key("F12")
        self.wait_for(lambda _: os.path.exists(os.path.join(self.folder, "screenshot002.png")), 5, "screenshots")
        self.assertEqual(self.read_play_file("screenshot000.png"), b"keep me")
        self.assertEqual(self.read_play_file("screenshot001.png")[:8], b"\x89PNG\r\n\x1a\n")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_no_display_is_fatal_with_status_1(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["XDG_RUNTIME_DIR"] = self.folder  # no Wayland socket to fall back on either
        result = subprocess.run(
            [self.binary], cwd=self.folder, env=env, capture_output=True, text=True, timeout=20
        )
        self.assertEqual(result.returncode, 1)
        self.assertIn("FATAL: Failed to initialize Graphic Device", result.stdout)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
