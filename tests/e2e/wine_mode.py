"""The end-to-end tests of a Windows build, run under wine on the test's own Xvfb: chosen by
KORVANDEL_E2E_MODE=wine (harness.MODES). KORVANDEL_WINE_PREFIX names the build tree's wine prefix (made by
tools/windows/wine-run.sh on first use); each test runs in a copy of it, so no two tests share a
wineserver, which is bound to one display. The copy links the prefix's programs and libraries rather than
copying its 700 MB, and copies what wine writes to."""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile

# What a Windows build cannot do, so its test does not apply there.
SKIPS = {
    "test_a_fifo_named_like_the_file_does_not_block_start_up": "Windows has no FIFOs",
    "test_a_lock_held_by_another_program_never_stalls_the_window": (
        "the test holds a Linux flock, which no Windows program sees; the Windows lock's waits are unit tests"
    ),
    "test_a_file_size_limit_gives_a_warning_and_no_file_and_the_game_goes_on": "Windows has no file-size limit",
    "test_a_reader_of_the_output_that_goes_away_does_not_end_the_game": "Windows raises no SIGPIPE",
    "test_a_signal_to_end_finishes_the_recording_and_exits_with_status_0": "Windows programs get no POSIX signals",
    "test_a_signal_to_end_ends_the_game_promptly_while_the_display_is_stopped": (
        "Windows programs get no POSIX signals, and their display is no server to stop"
    ),
    "test_closed_standard_descriptors_are_opened_on_dev_null_and_the_game_answers": (
        "Windows programs have no numbered standard descriptors to close"
    ),
}

# A wine process that ends by SIGSEGV met a fault that wine could not turn into a Windows exception: one
# outside all Windows code, since a fault in the game's code (or any Windows program's) ends it with status 5
# and wine's "Unhandled page fault" line. raylib's build draws through this machine's OpenGL, whose threads
# (Mesa's, some thirty) run no Windows code, and under load, about once in several hundred runs, its process
# ends so at Escape. That is taken as the end it is only once raylib has closed its window (its last line),
# so that a crash before stays a failure; our layer's build draws without OpenGL, and keeps every status.
HOST_LIBRARY_CRASH = -signal.SIGSEGV
RAYLIB_CLOSED = "INFO: Window closed successfully"  # raylib's last line of CloseWindow

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows", "wine-run.sh")


def template_prefix():
    prefix = os.environ.get("KORVANDEL_WINE_PREFIX")
    if not prefix:
        raise RuntimeError("KORVANDEL_WINE_PREFIX must name the build tree's wine prefix")
    return ready_prefix(prefix)


def ready_prefix(prefix):
    """The wine prefix, made first if it is not there yet."""
    if not os.path.isfile(os.path.join(prefix, "system.reg")):
        # Any program makes it; cmd's exit ends at once.
        subprocess.run([WINE_RUN, prefix, "cmd", "/c", "exit"], check=True, capture_output=True, timeout=180)
    return prefix


def copy_prefix(template, copy):
    """A copy of the prefix: links for the files wine only reads, copies for the registry and the folders
    a program may write into."""
    with open(template + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_SH)  # never while wine-run.sh makes it
        subprocess.run(["cp", "-al", template, copy], check=True)
    for name in os.listdir(copy):
        if name.endswith(".reg"):
            path = os.path.join(copy, name)
            os.unlink(path)
            shutil.copy2(os.path.join(template, name), path)


def mode_game_test(base):
    """The GameTest of a Windows build: each test skips what does not apply, and runs the game under wine
    in a prefix of its own, ended and removed after it. The game starts as Windows starts it: wine-run.sh
    gives it none of this machine's variables, only those a test names for the game itself."""

    class WineGameTest(base):
        def setUp(self):
            reason = SKIPS.get(self._testMethodName)
            if reason:
                self.skipTest(reason)
            super().setUp()
            scratch = tempfile.mkdtemp(prefix="korvandel-wine-")
            self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
            self.wine_prefix = os.path.join(scratch, "prefix")
            copy_prefix(template_prefix(), self.wine_prefix)
            # The tools (xdotool, import) still reach the test's display through self.env; wineserver -k
            # finds the prefix there.
            self.env["WINEPREFIX"] = self.wine_prefix
            self.game_env = {}
            # The Windows game plays in its own folder however it is started, as a player's unpacked zip
            # does: the program and its DLLs go into the play folder, linked where they can be.
            self.binary = self.place_beside(self.binary, self.folder)
            self.addCleanup(end_wineserver, self.env)  # before the X server goes

        @staticmethod
        def place_beside(binary, folder):
            """Links (or copies) the program and the DLLs beside it into the folder; the program there."""
            source = os.path.dirname(binary)
            for name in os.listdir(source):
                if name == os.path.basename(binary) or name.lower().endswith(".dll"):
                    try:
                        os.link(os.path.join(source, name), os.path.join(folder, name))
                    except OSError:
                        shutil.copy2(os.path.join(source, name), folder)
            return os.path.join(folder, os.path.basename(binary))

        def start_game(self, *args, env=None, **kwargs):
            # This machine has no sound card, which a Windows machine playing the game has: SDL's dummy
            # device stands in for it, as in the Linux runs (without one, the game only says the music is
            # off).
            self.game_env = dict({"SDL_AUDIODRIVER": "dummy"}, **(env or {}))
            return super().start_game(*args, env=env, **kwargs)

        def wait_exit(self, seconds=10):
            status = super().wait_exit(seconds)
            log = self.log()
            if status == HOST_LIBRARY_CRASH and RAYLIB_CLOSED in log and "wine: Unhandled" not in log:
                sys.stderr.write(
                    "note: the process was killed by SIGSEGV after raylib closed the window, outside the "
                    "game's code (see wine_mode.HOST_LIBRARY_CRASH); taken as the end it was\n"
                )
                return 0
            return status

        def command(self):
            assignments = ["%s=%s" % item for item in self.game_env.items()]
            return [WINE_RUN, self.wine_prefix, *assignments, self.binary]

    return WineGameTest


def end_wineserver(env):
    """Ends the test's wineserver and every process of its prefix (the game, explorer)."""
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=60)
