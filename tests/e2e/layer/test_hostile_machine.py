"""What the player's machine may do to the window or the process from outside: a window resized to any size
(the whole picture then shows at its place in it), and standard descriptors closed at start-up. The game keeps running and showing its picture."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, PLAYER, GameTest, main  # noqa: E402

BLACK = (0, 0, 0)

# Smaller and larger than the picture, in either direction, then back to its own size.
SIZES = [(300, 300), (50, 50), (760, 760), (1000, 1000), (300, 1000), (1000, 300), (801, 799), (800, 800)]


def place_of_picture(width, height):
    """Where a width x height window shows the 800 x 800 picture: (left, top, side). The largest whole
    multiple that fits, else the largest square, centred."""
    whole = min(width // 800, height // 800)
    side = 800 * whole if whole >= 1 else min(width, height)
    return (width - side) // 2, (height - side) // 2, side


def shows_picture_at_its_place(picture, width, height, cursor):
    """The window is width x height with the whole picture at its place (the disc at the cursor), and black
    wherever the picture is not."""
    left, top, side = place_of_picture(width, height)
    if (picture.width, picture.height) != (width, height) or picture.pixel(*cursor) != PLAYER:
        return False
    if picture.pixel(left + side - 1, top + side - 1) != BACKGROUND or picture.pixel(left, top + side - 1) != BACKGROUND:
        return False
    outside = [(x, y) for x in range(0, width, 7) for y in range(0, height, 7)
               if not (left <= x < left + side and top <= y < top + side)]
    return all(picture.pixel(x, y) == BLACK for x, y in outside)


class ResizeTest(GameTest):
    def wait_while_running(self, condition, seconds, what):
        """Takes screenshots until condition(picture) holds, failing at once if the game has exited."""
        deadline = time.monotonic() + seconds
        while True:
            self.assertIsNone(self.game.poll(), "the game exited while waiting for %s:\n%s" % (what, self.log()))
            picture = self.screenshot()
            if condition(picture):
                return picture
            self.assertLess(time.monotonic(), deadline, "timed out waiting for " + what)
            time.sleep(0.02)

    def test_resized_from_outside_the_whole_picture_shows_centred_and_black_around(self):
        self.start_game()
        self.xdotool("windowmove", self.window, "0", "0")  # a screenshot shows only what is on the screen
        for width, height in SIZES:
            self.assertIsNone(self.game.poll(), "the game exited before %d x %d:\n%s" % (width, height, self.log()))
            self.xdotool("windowsize", self.window, str(width), str(height))
            left, top, side = place_of_picture(width, height)
            cursor = (left + side // 2, top + side // 3)  # clear of the prompt at y = 400
            self.move_mouse(*cursor)
            picture = self.wait_while_running(
                lambda p: shows_picture_at_its_place(p, width, height, cursor),
                5,
                "the picture in a %d x %d window" % (width, height),
            )
            self.save_evidence(picture, "resized-%dx%d.png" % (width, height))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertNotIn("X Error", self.log())


# Standard input, output and error, each closed alone and all together.
CLOSED_AT_START = [(0,), (1,), (2,), (0, 1, 2)]


class ClosedDescriptorsTest(GameTest):
    def test_closed_standard_descriptors_are_opened_on_dev_null_and_the_game_answers(self):
        for closed in CLOSED_AT_START:
            with self.subTest(closed=closed):
                self.stop_game()  # the previous case's, should it have failed
                self.start_game(closed_fds=closed)
                self.move_mouse(200, 600)
                self.wait_for(lambda p: p.pixel(200, 600) == PLAYER, 5, "the disc to follow the cursor")
                # Whatever the game opened at start-up (its display connection first) went elsewhere.
                for fd in closed:
                    target = os.readlink("/proc/%d/fd/%d" % (self.game.pid, fd))
                    self.assertEqual(target, "/dev/null", "descriptor %d" % fd)
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    main()
