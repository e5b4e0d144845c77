"""What only our layer promises on Wayland: the picture goes through shared-memory buffers of its own, and
where those cannot be made (here: a file-size limit below the buffers' size), one INFO line says so and
the game still shows, through SDL's OpenGL framebuffer."""

import os
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from harness import PLAYER, GameTest, main  # noqa: E402

FALLBACK_LINE = "INFO: DISPLAY: No Wayland shared-memory buffers, presenting through OpenGL"
# Our three 800x800 buffers share one 7.5 MiB file; Mesa's software OpenGL makes a file per 2.4 MiB frame.
FILE_SIZE_LIMIT = 4 << 20

LIMITED_LAUNCHER = """#!%(python)s
import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a refused size is then an error, not the end
resource.setrlimit(resource.RLIMIT_FSIZE, (%(limit)d, %(limit)d))
os.execv(%(binary)r, [%(binary)r])
"""


class WaylandPresentTest(GameTest):
    def test_shared_memory_and_the_fallback_both_show_the_game(self):
        cases = [
            # (file-size limit or None, the fallback line expected)
            (None, False),
            (FILE_SIZE_LIMIT, True),
        ]
        for limit, fallback in cases:
            with self.subTest(limit=limit):
                self.stop_game()
                if limit is not None:
                    self.binary = self.limited_launcher(limit)
                self.start_game(music=False)
                self.move_mouse(250, 550)
                self.wait_for(lambda p: p.pixel(250, 550) == PLAYER, 10, "the disc at the cursor")
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual(self.log().count(FALLBACK_LINE), 1 if fallback else 0, self.log())

    def limited_launcher(self, limit):
        path = os.path.join(self.folder, "limited-launcher")
        with open(path, "w") as out:
            out.write(LIMITED_LAUNCHER % dict(python=sys.executable, limit=limit, binary=GameTest.binary))
        os.chmod(path, stat.S_IRWXU)
        return path


if __name__ == "__main__":
    main()
