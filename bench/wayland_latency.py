"""Input-to-picture latency on Wayland: the pointer jumps (a virtual pointer's absolute motion) between two
points of the game's window, at a random moment against its frame clock, and the clock runs until the game
commits a picture whose damage covers the new point, that is the disc drawn there. Run inside a headless
sway session (wayland_session beside it). The moments come from the game's own protocol log
(WAYLAND_DEBUG), stamped with the realtime clock in microseconds as this script's are; the compositor's
own delay to its (headless) output is left out, which the X11 figures include. Prints figures, judges none.

wayland_latency.py --game GAME --assets DIR --pointer CLIENT [--jumps N]"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "Korvandel vIvazod"
POINT_A = (200, 250)  # clear of the texts, as on X11
POINT_B = (600, 250)
MISS_US = 250_000  # a jump not shown by then is a miss
LAYOUT = 1024  # the session's one output, 1024 x 1024 at (0, 0)
WRAP_US = 1 << 32  # the protocol log keeps 32 bits of microseconds
# libwayland 1.23 (Debian 13) names the queue and writes "#" where 1.21 (Debian 12) writes "@".
LINE = re.compile(r"^\[ *(\d+)\.(\d{3})\]\s+(?:\{[^}]*\}\s+)?-> wl_surface[@#](\d+)\.(damage_buffer|commit)\(([^)]*)\)")


def now_us():
    return (time.time_ns() // 1000) % WRAP_US


class Commits:
    """The game's commits that carried damage, as (time, rectangles), read from its protocol log."""

    def __init__(self, stream):
        self.lock = threading.Condition()
        self.commits = []
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        pending = {}
        for line in stream:
            found = LINE.match(line)
            if not found:
                continue
            stamp = int(found.group(1)) * 1000 + int(found.group(2))
            surface, request = found.group(3), found.group(4)
            if request == "damage_buffer":
                pending.setdefault(surface, []).append(tuple(int(v) for v in found.group(5).split(",")))
            elif pending.get(surface):
                with self.lock:
                    self.commits.append((stamp, pending.pop(surface)))
                    self.lock.notify_all()

    def first_covering(self, point, since_us, timeout_us):
        """The microseconds from since_us to the first commit after it covering point, or None."""
        deadline = time.monotonic() + timeout_us / 1e6
        with self.lock:
            while True:
                for stamp, rects in self.commits:
                    after = (stamp - since_us) % WRAP_US
                    if after < WRAP_US // 2 and any(covers(rect, point) for rect in rects):
                        return after
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def forget(self):
        with self.lock:
            self.commits.clear()


def covers(rect, point):
    x, y, w, h = rect
    return x <= point[0] < x + w and y <= point[1] < y + h


def window_origin():
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "--raw"], capture_output=True, check=True).stdout)
    nodes = [tree]
    while nodes:
        node = nodes.pop()
        if node.get("name") == TITLE and node.get("pid") and node["rect"]["width"] > 0:
            return node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"]
        nodes += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


def percentile(ordered, q):
    rank = min(max(int(q * len(ordered) + 0.5), 1), len(ordered))
    return ordered[rank - 1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--pointer", required=True)
    parser.add_argument("--jumps", type=int, default=300)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="korvandel-latency-")
    pointer = game = None
    try:
        for name in ("goodmusic.mp3", "hs.txt"):
            if os.path.exists(os.path.join(args.assets, name)):
                shutil.copy(os.path.join(args.assets, name), folder)
        pointer = subprocess.Popen([args.pointer], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if pointer.stdout.readline().strip() != "ready":
            sys.exit("wayland_latency: the virtual-pointer client did not start")

        def move(point):
            pointer.stdin.write("move %d %d %d %d\n" % (origin[0] + point[0], origin[1] + point[1], LAYOUT, LAYOUT))
            pointer.stdin.flush()

        game = subprocess.Popen(
            [os.path.abspath(args.game)],
            cwd=folder,
            env=dict(os.environ, WAYLAND_DEBUG="1"),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
        )
        commits = Commits(game.stderr)
        origin = None
        deadline = time.monotonic() + 20
        while origin is None and time.monotonic() < deadline and game.poll() is None:
            time.sleep(0.05)
            origin = window_origin()
        if origin is None:
            sys.exit("wayland_latency: the game's window did not appear")
        move(POINT_A)
        if commits.first_covering(POINT_A, (now_us() - 1_000_000) % WRAP_US, 5_000_000) is None:
            sys.exit("wayland_latency: the disc never followed the pointer")

        shown, misses = [], 0
        for jump in range(args.jumps):
            time.sleep(0.03 + random.uniform(0, 0.0042))  # settled, then a random moment of the frame
            commits.forget()
            target = POINT_B if jump % 2 == 0 else POINT_A
            start = now_us()
            move(target)
            latency = commits.first_covering(target, start, MISS_US)
            if latency is None:
                misses += 1
                commits.first_covering(target, start, 1_000_000)  # let it catch up before the next jump
            else:
                shown.append(latency / 1000)
    finally:
        if game is not None and game.poll() is None:
            game.terminate()
            game.wait()
        if pointer is not None:
            pointer.stdin.close()
            pointer.wait()
        shutil.rmtree(folder, ignore_errors=True)

    print("pointer jump to the picture committed, on Wayland, %d jumps (a miss: not within 250 ms), in ms" % args.jumps)
    print("%-28s %6s %8s %8s %8s %8s %8s %7s" % ("program", "shown", "mean", "p50", "p90", "p99", "max", "misses"))
    if not shown:
        print("%-28s %6d %8s %8s %8s %8s %8s %7d" % ("game (built-in layer)", 0, "-", "-", "-", "-", "-", misses))
        return 1
    ordered = sorted(shown)
    print(
        "%-28s %6d %8.3f %8.3f %8.3f %8.3f %8.3f %7d"
        % (
            "game (built-in layer)",
            len(ordered),
            sum(ordered) / len(ordered),
            percentile(ordered, 0.5),
            percentile(ordered, 0.9),
            percentile(ordered, 0.99),
            ordered[-1],
            misses,
        )
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
