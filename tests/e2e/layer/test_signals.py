"""Signals the machine sends to the game: a file-size limit reached by a screenshot or a recording, a reader
of its output that goes away, a hang-up of its terminal. None of them ends the game unasked; a hang-up ends
it as SIGTERM and SIGINT do, finishing the recording, and within about 2 s even where the display server
has stopped answering."""

import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import PLAYER, GameTest, main  # noqa: E402

MARK = (255, 32, 32)  # the recording mark, drawn on the window only
MARK_AT = (800 - 16, 800 - 16)
FILE_SIZE_LIMIT = 1024  # far smaller than any screenshot or recording of the window

# What reaches the file-size limit, the file it would have made and the warning that says so.
OVER_THE_LIMIT = [
    ("F12", "screenshot*.png", "WARNING: SYSTEM: [screenshot000.png] Screenshot could not be written: File too large"),
    (
        "ctrl+F12",
        "screenrec*.gif",
        "WARNING: SYSTEM: [screenrec000.gif] Recording stopped, the file could not be written: File too large",
    ),
]

# Signals that ask the game to end: each finishes the recording that runs, then exits with status 0.
ENDING = [signal.SIGHUP, signal.SIGTERM, signal.SIGINT]
# How soon a request to end ends the game while its display server is stopped: about 2 s, bounded
# generously here; before, the game waited for the server to go on.
STOPPED_DISPLAY_LIMIT_SECONDS = 5


class SignalTest(GameTest):
    def wait_for_log(self, text, seconds, stir=False):
        """Waits until the log holds text, failing at once if the game ends; with stir, moves the cursor
        meanwhile so that the picture changes and a recording has frames to write."""
        deadline = time.monotonic() + seconds
        step = 0
        while text not in self.log():
            self.assertIsNone(self.game.poll(), "the game ended waiting for %r:\n%s" % (text, self.log()))
            self.assertLess(time.monotonic(), deadline, "no %r in the log:\n%s" % (text, self.log()))
            if stir:
                self.move_mouse(100 + 60 * (step % 10), 200 + 40 * (step % 7))
                step += 1
            time.sleep(0.05)

    def assert_still_playing(self, x, y):
        """The game runs and its disc follows the cursor to (x, y)."""
        self.assertIsNone(self.game.poll(), "the game ended:\n" + self.log())
        self.move_mouse(x, y)
        self.wait_for(lambda p: p.pixel(x, y) == PLAYER, 5, "the disc to follow the cursor")
        self.assertIsNone(self.game.poll(), "the game ended:\n" + self.log())

    def test_a_file_size_limit_gives_a_warning_and_no_file_and_the_game_goes_on(self):
        for key, pattern, warning in OVER_THE_LIMIT:
            with self.subTest(key=key):
                self.stop_game()  # the previous case's, should it have failed
                for old in glob.glob(os.path.join(self.folder, "screen*")):
                    os.remove(old)
                self.start_game(file_size_limit=FILE_SIZE_LIMIT, output="copied")
                self.key(key)
                self.wait_for_log(warning, 10, stir=True)
                self.assert_still_playing(300, 500)
                self.assertEqual(glob.glob(os.path.join(self.folder, pattern)), [])
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0, self.log())

    def test_a_reader_of_the_output_that_goes_away_does_not_end_the_game(self):
        self.start_game(output="pipe")
        self.output_pipe.close()  # as `korvandel | (sleep 3)` does after 3 s
        for shot in range(3):
            self.assertIsNone(self.game.poll(), "the game ended before screenshot %d" % shot)
            self.key("F12")  # each a log line, into a pipe nobody reads
            path = os.path.join(self.folder, "screenshot%03d.png" % shot)
            deadline = time.monotonic() + 5
            while not os.path.exists(path):
                self.assertIsNone(self.game.poll(), "the game ended at screenshot %d" % shot)
                self.assertLess(time.monotonic(), deadline, "no %s" % path)
                time.sleep(0.05)
        self.assert_still_playing(300, 500)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_signal_to_end_finishes_the_recording_and_exits_with_status_0(self):
        for number, ending in enumerate(ENDING):
            with self.subTest(signal=ending.name):
                self.stop_game()  # the previous case's, should it have failed
                self.start_game()
                self.key("ctrl+F12")
                self.wait_for(lambda p: p.pixel(*MARK_AT) == MARK, 5, "the recording mark")
                time.sleep(0.5)
                self.game.send_signal(ending)
                self.assertEqual(self.wait_exit(), 0, self.log())
                name = "screenrec%03d.gif" % number
                self.assertIn("INFO: SYSTEM: [%s] Recording finished" % name, self.log())
                frames = subprocess.run(
                    ["identify", "-format", "%m %W %H\n", os.path.join(self.folder, name)],
                    capture_output=True,
                    text=True,
                ).stdout.split()
                self.assertEqual(frames[:3], ["GIF", "800", "800"], self.log())


    def test_a_signal_to_end_ends_the_game_promptly_while_the_display_is_stopped(self):
        for number, ending in enumerate([signal.SIGTERM, signal.SIGHUP]):
            with self.subTest(signal=ending.name):
                self.stop_game()  # the previous case's, should it have failed
                self.start_game(high_score="5")
                self.key("ctrl+F12")
                self.wait_for(lambda p: p.pixel(*MARK_AT) == MARK, 5, "the recording mark")
                time.sleep(0.5)
                server = self.session.sway if os.environ.get("KORVANDEL_E2E_MODE") == "wayland" else self.xvfb
                server.send_signal(signal.SIGSTOP)
                try:
                    time.sleep(0.2)  # the game's next present waits on the server
                    self.game.send_signal(ending)
                    sent = time.monotonic()
                    try:
                        status = self.game.wait(timeout=STOPPED_DISPLAY_LIMIT_SECONDS)
                    except subprocess.TimeoutExpired:
                        limit = STOPPED_DISPLAY_LIMIT_SECONDS
                        self.fail("the game still ran %d s after %s:\n%s" % (limit, ending.name, self.log()))
                    took = time.monotonic() - sent
                finally:
                    server.send_signal(signal.SIGCONT)
                print("%s with the display stopped ended the game in %.2f s" % (ending.name, took))
                self.assertEqual(status, 0, self.log())
                self.assertIn("WARNING: DISPLAY: The display does not respond", self.log())
                name = "screenrec%03d.gif" % number
                self.assertIn("INFO: SYSTEM: [%s] Recording finished" % name, self.log())
                self.assertEqual(self.read_play_file(name)[-1:], b"\x3b", "the GIF has no trailer")
                self.assertEqual(self.read_play_file("hs.txt"), b"5")


if __name__ == "__main__":
    main()
