"""The high score across runs: written at the end of a game, shown after "High Score: " at the next start,
and untouched by a kill in the middle of a game."""

import fcntl
import os
import signal
import stat
import sys

from harness import PLAYER, TEXT, GameTest, main

HOLDER_WARNING = "another program still holds the file"


HIGH_SCORE_BOX = (400, 0, 800, 60)
PROMPT_BOX = (0, 390, 800, 430)


class HighScoreTest(GameTest):
    def high_score_picture(self, high_score):
        """The pixels of the high-score text in a fresh run started with this hs.txt."""
        self.start_game(high_score=high_score, music=False)
        picture = self.wait_for(lambda p: p.bounds_of(TEXT, HIGH_SCORE_BOX), 5, "the high score")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        return picture.pixels_of(TEXT, HIGH_SCORE_BOX)

    def test_a_finished_game_is_read_back_at_the_next_start(self):
        zero = self.high_score_picture("0")
        self.assertNotEqual(self.high_score_picture("80"), zero)

        # A negative number is shown with its sign and replaced at the end of the first game.
        self.assertNotEqual(self.high_score_picture("-1"), zero)
        self.start_game(high_score="-1", music=False)
        self.move_mouse(400, 300)
        self.wait_for(lambda p: p.pixel(400, 300) == PLAYER, 5, "the disc at the cursor")
        self.click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 30, "the end of the game")
        self.assertEqual(self.read_play_file("hs.txt"), b"0")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

        self.assertEqual(self.high_score_picture(None), zero)

    def test_a_kill_in_the_middle_of_a_game_leaves_the_file(self):
        self.start_game(high_score="57", music=False)
        self.move_mouse(400, 300)
        self.click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        self.game.send_signal(signal.SIGKILL)
        self.game.wait()
        self.assertEqual(self.read_play_file("hs.txt"), b"57")
        self.assertEqual([name for name in os.listdir(self.folder) if name.startswith("hs.txt")], ["hs.txt"])

    def test_a_lock_held_by_another_program_never_stalls_the_window(self):
        # Anyone who can read hs.txt can hold its lock: the game ends, the waiting screen comes, the disc
        # follows the cursor and Escape or the close button closes the window. A holder that lets go gets
        # the save at once.
        for lets_go, close in ((True, "Escape"), (False, "Escape"), (False, "the close button")):
            with self.subTest(lets_go=lets_go, close=close):
                self.stop_game()
                self.start_game(high_score="-1", music=False)
                with open(os.path.join(self.folder, "hs.txt"), "rb") as holder:
                    fcntl.flock(holder, fcntl.LOCK_EX)
                    self.move_mouse(400, 300)
                    self.wait_for(lambda p: p.pixel(400, 300) == PLAYER, 5, "the disc at the cursor")
                    self.click()
                    self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
                    self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 30, "the end of the game")
                    self.move_mouse(200, 600)
                    self.wait_for(lambda p: p.pixel(200, 600) == PLAYER, 5, "the disc to follow the cursor")
                    self.assertEqual(self.read_play_file("hs.txt"), b"-1")
                    if lets_go:
                        holder.close()
                        self.wait_for(lambda p: self.read_play_file("hs.txt") == b"0", 5, "the save")
                    if close == "Escape":
                        self.key("Escape")
                    else:
                        self.press_close_button()
                    self.assertEqual(self.wait_exit(seconds=5), 0)
                self.assertEqual(self.read_play_file("hs.txt"), b"0" if lets_go else b"-1")
                self.assertEqual(HOLDER_WARNING in self.log(), not lets_go)

    def test_a_fifo_named_like_the_file_does_not_block_start_up(self):
        os.mkfifo(os.path.join(self.folder, "hs.txt"))
        self.start_game(high_score=None, music=False)
        self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 5, "the waiting screen")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(self.folder, "hs.txt")).st_mode))


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
