"""A whole game in a real window: a click starts it, hazards aimed at a still cursor end it, the waiting
screen returns and hs.txt is rewritten; Escape in the middle of a game leaves hs.txt alone."""

import os
import sys

from harness import HAZARD, PLAYER, TEXT, GameTest, main

PROMPT_BOX = (0, 390, 800, 430)


def prompt_shown(picture):
    return picture.bounds_of(TEXT, PROMPT_BOX) is not None


class GameTestCase(GameTest):
    def test_a_still_player_is_hit_and_the_waiting_screen_returns(self):
        self.start_game(high_score="5")
        self.move_mouse(400, 200)
        self.wait_for(lambda p: p.pixel(400, 200) == PLAYER, 5, "the disc at the cursor")
        self.click()
        playing = self.wait_for(lambda p: not prompt_shown(p), 5, "the game to start")
        self.assertIsNone(playing.bounds_of(TEXT, (400, 0, 800, 60)), "no high score while playing")

        spawned = self.wait_for(lambda p: p.pixels_of(HAZARD), 5, "the first hazard")
        self.save_evidence(spawned, "game-spawn.png")
        mid_flight = self.wait_for(
            lambda p: any(20 < x < 780 and 20 < y < 780 for x, y in p.pixels_of(HAZARD)), 10, "a hazard in flight"
        )
        self.save_evidence(mid_flight, "game-mid-flight.png")

        ended = self.wait_for(prompt_shown, 30, "the hit that ends the game")
        self.save_evidence(ended, "game-over.png")
        self.assertEqual(ended.pixels_of(HAZARD), [], "the end of a game clears every hazard")
        self.assertIsNotNone(ended.bounds_of(TEXT, (400, 0, 800, 60)))
        self.assertEqual(self.read_play_file("hs.txt"), b"5")

        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_escape_in_the_middle_of_a_game_leaves_the_high_score_file(self):
        self.start_game(high_score="57")
        self.move_mouse(100, 700)
        self.click()
        self.wait_for(lambda p: not prompt_shown(p), 5, "the game to start")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.read_play_file("hs.txt"), b"57")


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
