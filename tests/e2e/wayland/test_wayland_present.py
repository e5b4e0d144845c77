"""What only our layer promises on Wayland: it opens there natively wherever SDL picks Wayland, and stays on
X11 where SDL picks X11; the picture goes through shared-memory buffers of its own, with no OpenGL loaded,
and where those cannot be made (here: a file-size limit below the buffers' size), one INFO line says so and
the game still shows, through SDL's OpenGL framebuffer. The log says which way the picture goes."""

import os
import re
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from harness import PLAYER, GameTest, main  # noqa: E402

FALLBACK_LINE = "INFO: DISPLAY: No Wayland shared-memory buffers, presenting through OpenGL"
SHARED_MEMORY_LINE = "INFO: DISPLAY: Presenting through Wayland shared-memory buffers\n"
OPENGL_LIBRARIES = re.compile(r"/(libEGL|libGL|libgallium|\w+_dri\.so|libLLVM)[^/]*$", re.M)
# Our three 800x800 buffers share one 7.5 MiB file; Mesa's software OpenGL makes a file per 2.4 MiB frame.
FILE_SIZE_LIMIT = 4 << 20

LIMITED_LAUNCHER = """#!%(python)s
import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a refused size is then an error, not the end
resource.setrlimit(resource.RLIMIT_FSIZE, (%(limit)d, %(limit)d))
command = %(command)r  # the game, as the harness starts it (through an emulator, for another machine's)
os.execvp(command[0], command)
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
                # Shared memory needs no OpenGL: neither EGL nor Mesa is loaded for it.
                with open("/proc/%d/maps" % self.game.pid) as maps:
                    loaded = sorted(set(OPENGL_LIBRARIES.findall(maps.read())))
                self.assertEqual(bool(loaded), fallback, loaded)
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual(self.log().count(FALLBACK_LINE), 1 if fallback else 0, self.log())
                self.assertEqual(self.log().count(SHARED_MEMORY_LINE), 0 if fallback else 1, self.log())

    def test_the_driver_is_the_one_sdl_picks(self):
        # SDL tries X11 first, then Wayland, unless SDL_VIDEODRIVER names one.
        cases = [
            # (SDL_VIDEODRIVER, an X display too, the video the window opens with)
            ("wayland", True, "wayland"),
            (None, False, "wayland"),
            (None, True, "x11"),
        ]
        for driver, x_display, expected in cases:
            with self.subTest(driver=driver, x_display=x_display):
                env = {k: v for k, v in self.env.items() if k not in ("SDL_VIDEODRIVER", "DISPLAY")}
                if driver:
                    env["SDL_VIDEODRIVER"] = driver
                if x_display:
                    env["DISPLAY"] = self.x_display()
                self.assertEqual(self.opened_video(env), expected)

    def opened_video(self, env):
        """The video driver the game's window opened with, as its log says; the game is ended after."""
        log_path = os.path.join(self.folder, "driver.log")
        with open(log_path, "w") as log:
            game = subprocess.Popen(self.command(), cwd=self.folder, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and game.poll() is None:
                with open(log_path) as log:
                    opened = re.search(r"Window opened: 800 x 800, (\w+) video", log.read())
                if opened:
                    return opened.group(1)
                time.sleep(0.05)
            with open(log_path) as log:
                self.fail("the window did not open:\n" + log.read())
        finally:
            game.kill()
            game.wait()

    def x_display(self):
        """An Xvfb of this test's own, started once; its display name."""
        if getattr(self, "xvfb_display", None) is None:
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x1024x24", "-nolisten", "tcp"],
                pass_fds=[write_end],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            self.addCleanup(xvfb.wait)
            self.addCleanup(xvfb.terminate)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                self.xvfb_display = ":" + pipe.readline().strip()
        return self.xvfb_display

    def limited_launcher(self, limit):
        path = os.path.join(self.folder, "limited-launcher")
        with open(path, "w") as out:
            out.write(LIMITED_LAUNCHER % dict(python=sys.executable, limit=limit, command=self.command()))
        os.chmod(path, stat.S_IRWXU)
        return path


if __name__ == "__main__":
    main()
