"""Our layer's clicks: a press and release that arrive within one frame still count as a click, where
raylib keeps only the button's last state and loses it."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import PLAYER, TEXT, GameTest, main  # noqa: E402

PROMPT_BOX = (0, 390, 800, 430)


class ClickTest(GameTest):
    def test_a_press_and_release_within_one_frame_starts_a_game(self):
        self.start_game(high_score="0", music=False)
        self.move_mouse(400, 200)
        self.wait_for(lambda p: p.pixel(400, 200) == PLAYER, 5, "the disc at the cursor")
        self.instant_click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    main()
