"""What only our layer promises of the screens and desktops players have: a deep-colour X display whose
default visual is 30 bits, a window manager that never maps the window."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, PLAYER, TEXT, GameTest, main  # noqa: E402

WAYLAND = os.environ.get("KORVANDEL_E2E_MODE") == "wayland"
WINE = os.environ.get("KORVANDEL_E2E_MODE") == "wine"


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


if __name__ == "__main__":
    main()
