"""Our layer's F12: a PNG of the window under a new numbered name, never over an existing file."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import GameTest, main  # noqa: E402


class ScreenshotTest(GameTest):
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


if __name__ == "__main__":
    main()
