"""The waiting screen in a real window, the disc following the cursor, Escape, no display at all, and no
music file."""

import os
import subprocess
import sys

from harness import BACKGROUND, PLAYER, TEXT, ink_top_rows, GameTest, main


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
        # with its top edge on the centre line, centred. A font may leave the top rows of its glyphs blank
        # (raylib's leaves 2), so ink starts at most that far below the y the text was drawn at.
        score = picture.bounds_of(TEXT, (0, 0, 100, 60))
        self.assertEqual(score[0], 10)
        self.assertIn(score[1], ink_top_rows(10))
        high_score = picture.bounds_of(TEXT, (400, 0, 800, 60))
        self.assertIn(high_score[1], ink_top_rows(10))
        self.assertLessEqual(high_score[2], 790)
        self.assertGreaterEqual(high_score[2], 786)  # the last glyph column may be blank
        prompt = picture.bounds_of(TEXT, (0, 380, 800, 440))
        self.assertIn(prompt[1], ink_top_rows(400))
        self.assertLessEqual(abs((prompt[0] + prompt[2]) / 2 - 400), 3)
        self.assertIsNone(picture.bounds_of(TEXT, (0, 60, 800, 380)))

        self.move_mouse(650, 120)
        self.wait_for(lambda p: p.bounds_of(PLAYER) == (630, 100, 670, 140), 5, "the disc to follow")

        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.read_play_file("hs.txt"), b"0")

    def test_no_display_is_fatal_with_status_1(self):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["XDG_RUNTIME_DIR"] = self.folder  # no Wayland socket to fall back on either
        result = subprocess.run(
            self.command(), cwd=self.folder, env=env, capture_output=True, text=True, timeout=20
        )
        self.assertEqual(result.returncode, 1)
        self.assertIn("FATAL: Failed to initialize Graphic Device", result.stdout)

    def test_without_the_music_it_warns_and_keeps_running(self):
        self.start_game(music=False)
        self.move_mouse(200, 600)
        self.wait_for(lambda p: p.pixel(200, 600) == PLAYER, 5, "the disc at the cursor")
        self.assertIn("WARNING: FILEIO: [goodmusic.mp3] Music file could not be opened", self.log())
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
