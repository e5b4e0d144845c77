"""Ctrl+F12 in a real window: a few seconds of play recorded as a GIF that plays as long as it was recorded,
and finished (its trailer written, the log saying why it ended) when the display goes away under it."""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import BACKGROUND, GameTest, main  # noqa: E402

MARK = (255, 32, 32)  # the recording mark, drawn on the window only
MARK_AT = (800 - 16, 800 - 16)
PLAY_SECONDS = 3.0
GIF_TRAILER = b"\x3b"


class RecordingTest(GameTest):
    def test_ctrl_f12_records_a_gif_as_long_as_the_play(self):
        self.start_game()
        self.move_mouse(400, 600)
        self.key("ctrl+F12")
        pressed = time.monotonic()
        self.wait_for(lambda p: p.pixel(*MARK_AT) == MARK, 5, "the blinking recording mark")
        self.click()  # a game starts, hazards fly in
        for step in range(int(PLAY_SECONDS / 0.25)):
            self.move_mouse(300 + 20 * (step % 10), 500)
            time.sleep(max(0.0, pressed + 0.25 * (step + 1) - time.monotonic()))
        self.key("ctrl+F12")
        seconds = time.monotonic() - pressed
        self.wait_for(lambda _: "Recording finished" in self.log(), 5, "the recording to finish")
        self.wait_for(lambda p: p.pixel(*MARK_AT) == BACKGROUND, 5, "the mark to go")

        path = os.path.join(self.folder, "screenrec000.gif")
        identified = subprocess.run(
            ["identify", "-format", "%m %W %H %T\n", path], capture_output=True, text=True, check=True
        ).stdout.split("\n")
        frames = [line.split() for line in identified if line]
        self.assertTrue(all(f[:3] == ["GIF", "800", "800"] for f in frames), frames[:3])
        total = sum(int(f[3]) for f in frames) / 100.0
        # The two presses reach the game a frame or so after xdotool sends them; both alike.
        self.assertAlmostEqual(total, seconds, delta=0.1)
        self.assertGreaterEqual(len(frames), 2)
        self.assertIn("INFO: SYSTEM: [screenrec000.gif] Recording started", self.log())
        self.assertTrue(re.search(r"Recording finished: \d+ frames", self.log()))

        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)


    def lose_display(self, how):
        """Takes the display away from the running game: its server ends, or another program destroys its
        window. What the log then says, and the game's exit status; None where this display cannot."""
        mode = os.environ.get("KORVANDEL_E2E_MODE", "")
        if how == "the display server ends" and mode == "":
            self.xvfb.send_signal(signal.SIGKILL)
            return "WARNING: DISPLAY: The display went away: the connection to the X server at DISPLAY=", 1
        if how == "the display server ends" and mode == "wayland":
            self.session.sway.send_signal(signal.SIGKILL)
            return "WARNING: DISPLAY: The display went away: the connection to the Wayland compositor broke", 0
        if how == "another program destroys the window" and mode == "":
            self.xdotool("windowclose", self.window)
            return "WARNING: DISPLAY: The window was closed from outside the game", 0
        return None

    def test_a_display_that_goes_away_leaves_the_recording_finished(self):
        # The server that ends comes last: the display is gone for good then.
        for how in ["another program destroys the window", "the display server ends"]:
            with self.subTest(how=how):
                self.stop_game()  # the previous case's, should it have failed
                for old in os.listdir(self.folder):
                    if old.startswith("screenrec"):
                        os.remove(os.path.join(self.folder, old))
                self.start_game()
                self.key("ctrl+F12")
                self.wait_for(lambda p: p.pixel(*MARK_AT) == MARK, 5, "the blinking recording mark")
                self.move_mouse(300, 500)
                time.sleep(0.5)
                expected = self.lose_display(how)
                if expected is None:
                    self.stop_game()
                    continue
                warning, status = expected
                self.assertEqual(self.wait_exit(), status, self.log())
                self.assertIn(warning, self.log())
                self.assertRegex(self.log(), r"INFO: SYSTEM: \[screenrec000.gif\] Recording finished: \d+ frames")
                self.assertEqual(self.read_play_file("screenrec000.gif")[-1:], GIF_TRAILER, "the GIF has no trailer")
                for line in ("X connection to", "X Error of failed request", "BadWindow"):
                    self.assertNotIn(line, self.log(), "Xlib's own line")


if __name__ == "__main__":
    main()
