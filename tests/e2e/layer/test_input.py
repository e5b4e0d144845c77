"""Our layer's input: a flood of cursor motion delays neither the position nor Escape. The memory the flood
costs is printed as a figure: it depends on how far the machine lets the game fall behind the flood, so it
is no pass or fail."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import PLAYER, GameTest, main  # noqa: E402

# Moves the pointer (XTest) as fast as the X server takes it, for a number of seconds, back and forth over
# the window from (left, top), and last of all to (left + x, top + y). Arguments: display seconds left top x y.
FLOODER = """
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
move = xtst.XTestFakeMotionEvent
move.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(sys.argv[1].encode())
assert display, "no display"
seconds, left, top, x, y = float(sys.argv[2]), *map(int, sys.argv[3:7])
end = time.monotonic() + seconds
while time.monotonic() < end:
    for i in range(1000):
        move(display, -1, left + 100 + (i & 511), top + 100 + (i >> 2), 0)
    x11.XFlush(display)
move(display, -1, left + x, top + y, 0)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
"""
FLOOD_SECONDS = 6
ESCAPE_BOUND_SECONDS = FLOOD_SECONDS + 5  # Escape went unanswered for good behind a full queue


def resident_kib(pid):
    """The process's resident memory in KiB, or 0 once it has gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


class InputTest(GameTest):
    def flood(self, seconds, x, y):
        """Starts the flood of motion over the window, ending at (x, y) in it."""
        left, top, _, _ = self.window_origin()
        args = [self.env["DISPLAY"], str(seconds), str(left), str(top), str(x), str(y)]
        flooder = subprocess.Popen([sys.executable, "-c", FLOODER, *args], env=self.env)
        self.addCleanup(flooder.wait)
        self.addCleanup(flooder.kill)
        return flooder

    def test_a_flood_of_motion_keeps_the_position_latest_and_escape_prompt(self):
        self.start_game(high_score="0", music=False)
        self.move_mouse(400, 200)
        self.wait_for(lambda p: p.pixel(400, 200) == PLAYER, 5, "the disc at the cursor")
        before = resident_kib(self.game.pid)

        flooder = self.flood(FLOOD_SECONDS, 650, 650)
        largest = before
        while flooder.poll() is None:
            self.assertIsNone(self.game.poll(), "the game ended in the flood:\n" + self.log())
            largest = max(largest, resident_kib(self.game.pid))
            time.sleep(0.1)
        self.assertEqual(flooder.returncode, 0)
        print("\nthe flood grew the game's resident memory by %d KiB, from %d KiB" % (largest - before, before),
              file=sys.stderr)
        self.wait_for(lambda p: p.pixel(650, 650) == PLAYER, 5, "the disc where the flood left the cursor")

        self.flood(FLOOD_SECONDS, 400, 200)
        time.sleep(1)
        self.key("Escape")
        self.assertEqual(self.wait_exit(ESCAPE_BOUND_SECONDS), 0)


if __name__ == "__main__":
    main()
