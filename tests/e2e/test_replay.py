"""A finished game kept as a replay: it checks with --verify, and --replay shows it in the window, where a
click does nothing, Escape ends it and hs.txt is left as it was."""

import os
import subprocess

from harness import PLAYER, TEXT, GameTest, main

PROMPT_BOX = (0, 390, 800, 430)


class ReplayTest(GameTest):
    def play_one_game(self):
        """Plays one game with the cursor resting at (400, 300) until a hazard ends it."""
        self.start_game(high_score="5", music=False)
        self.move_mouse(400, 300)
        self.wait_for(lambda p: p.pixel(400, 300) == PLAYER, 5, "the disc at the cursor")
        self.click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 60, "the end of the game")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_finished_game_checks_and_plays_back_without_touching_the_high_score(self):
        self.play_one_game()
        replay = os.path.join("replays", "last-00.rep")
        self.assertIsNotNone(self.read_play_file(replay), "no replay was kept")
        self.assertEqual(self.read_play_file(os.path.join("replays", "best.rep")), self.read_play_file(replay))

        game = self.command()  # the game as this build starts it (under wine for a Windows build)
        check = subprocess.run(game + ["--verify", replay], cwd=self.folder, env=self.env,
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertIn("matches the replay", check.stdout)

        high_score = os.path.join(self.folder, "hs.txt")
        before = (self.read_play_file("hs.txt"), os.stat(high_score).st_mtime_ns)
        self.command = lambda: game + ["--replay", replay]
        self.start_game(high_score=None, music=False)
        # The disc is where the game's cursor was, wherever the pointer is now, and a click starts nothing.
        self.move_mouse(100, 700)
        self.click()
        self.wait_for(lambda p: p.pixel(400, 300) == PLAYER and p.pixel(100, 700) != PLAYER, 10,
                      "the recorded disc, not the pointer's")
        self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 60, "the end of the replayed game")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual((self.read_play_file("hs.txt"), os.stat(high_score).st_mtime_ns), before)


if __name__ == "__main__":
    main()
