"""Figures of the Windows builds under wine, side by side with the native Linux build, in one run on one
Xvfb of its own:
    bench_wine.py [--smoke] NATIVE_BENCH_DIR WINDOWS_TREE...
NATIVE_BENCH_DIR is a native build's bench/ (pacing, startup_game); each WINDOWS_TREE a Windows build tree
(its bin/ holds pacing.exe and startup_game.exe, its wine/ the prefix). Prints, for each: frame rate, the
frame interval's p50, p99 and max, CPU per frame and peak memory from the pacing benchmark (the game's real
frame loop, a game always running), and the time from starting the program to its first presented frame
(startup_game creates a file then, watched for here), over several runs after one to warm up.
Wine is not Windows: these figures say how the build behaves under wine on this machine, not on Windows."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(PROJECT, "tests", "e2e"))
import wine_mode  # noqa: E402  (the e2e tests' copy of a wine prefix)

ASSETS = os.path.join(PROJECT, "assets")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


class Build:
    """One column: how to start its pacing and startup_game programs."""

    def __init__(self, name, bench_dir, wine_prefix=None):
        self.name = name
        self.bench_dir = bench_dir
        self.wine_prefix = wine_prefix

    def command(self, program, settings, *args):
        """The command line of one of the build's programs, given the variables it is started with."""
        if self.wine_prefix is None:
            return [os.path.join(self.bench_dir, program), *args]
        # A Windows program gets only these (wine-run.sh starts it with nothing of this machine's).
        assignments = ["%s=%s" % item for item in settings.items()]
        program = os.path.join(self.bench_dir, program + ".exe")
        return [wine_mode.WINE_RUN, self.wine_prefix, *assignments, program, *args]

    def settings(self, **extra):
        """The variables of a benchmark run. The layer's real audio path, device thread and all, goes into
        nothing (SDL's disk driver), on every column alike; raylib finds no sound card."""
        settings = dict(extra, SDL_AUDIODRIVER="disk")
        if self.wine_prefix is None:
            # The native column: the benchmark's X display (env() leaves out any Wayland one of this
            # machine's, so the game picks X11 itself, as a player's would); raylib's OpenGL in software.
            settings.update(SDL_DISKAUDIOFILE="/dev/null", LIBGL_ALWAYS_SOFTWARE="1")
        else:
            settings.update(SDL_DISKAUDIOFILE="NUL")
        return settings

    def env(self, display, settings):
        """The environment the command is started in: for wine-run.sh only the display (it hands the program
        nothing else); for the native program this machine's, on the benchmark's own display."""
        if self.wine_prefix is not None:
            return {"DISPLAY": display, "PATH": os.environ["PATH"], "WINEPREFIX": self.wine_prefix}
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env.update(settings, DISPLAY=display)
        return env


def pacing(build, display, frames):
    """The pacing benchmark's figures: {label: [numbers]}."""
    settings = build.settings()
    result = subprocess.run(
        build.command("pacing", settings, "--frames", str(frames), "--assets", ASSETS),
        env=build.env(display, settings),
        capture_output=True,
        text=True,
        timeout=600,
    )
    if result.returncode != 0:
        raise RuntimeError("%s: pacing failed (%d):\n%s%s" % (build.name, result.returncode, result.stdout, result.stderr))
    figures = {}
    for line in result.stdout.splitlines():
        for label in ("achieved fps", "frame interval", "cpu per frame", "peak memory"):
            if line.strip().startswith(label):
                figures[label] = [float(word) for word in line.split() if word.replace(".", "", 1).isdigit()]
    return figures


def first_frame_ms(build, display):
    """Milliseconds from starting startup_game to the file it creates after its first frame."""
    folder = tempfile.mkdtemp(prefix="korvandel-startup-")
    try:
        for name in ("goodmusic.mp3", "hs.txt"):
            shutil.copy(os.path.join(ASSETS, name), folder)
        marker = os.path.join(folder, "first-frame")
        settings = build.settings(KORVANDEL_STARTUP_FILE="first-frame")
        start = time.monotonic()
        game = subprocess.Popen(
            build.command("startup_game", settings),
            cwd=folder,
            env=build.env(display, settings),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        while not os.path.exists(marker):
            if game.poll() is not None or time.monotonic() - start > 60:
                game.kill()
                raise RuntimeError("%s: startup_game showed no first frame" % build.name)
            time.sleep(0.0005)
        elapsed = 1e3 * (time.monotonic() - start)
        game.wait(timeout=60)
        return elapsed
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = sys.argv[1:]
    smoke = args[:1] == ["--smoke"]
    if smoke:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    frames, runs = (240, 2) if smoke else (2400, 10)
    scratch = tempfile.mkdtemp(prefix="korvandel-bench-wine-")
    xvfb, display = start_xvfb()
    builds = [Build("Linux, our layer", os.path.abspath(args[0]))]
    try:
        for tree in args[1:]:
            prefix = os.path.join(scratch, "prefix-%d" % len(builds))
            wine_mode.copy_prefix(wine_mode.ready_prefix(os.path.join(os.path.abspath(tree), "wine")), prefix)
            backend = "raylib" if "raylib" in os.path.basename(os.path.normpath(tree)) else "our layer"
            builds.append(Build("wine, " + backend, os.path.join(os.path.abspath(tree), "bin"), prefix))
        rows = {"fps": [], "interval": [], "cpu": [], "memory": [], "startup": [], "cold": []}
        for build in builds:
            figures = pacing(build, display, frames)
            rows["fps"].append("%.2f" % figures["achieved fps"][0])
            rows["interval"].append("%.3f / %.3f / %.3f" % tuple(figures["frame interval"][0:3]))
            rows["cpu"].append("%.3f" % figures["cpu per frame"][0])
            rows["memory"].append("%.1f" % figures["peak memory"][0])
            cold = first_frame_ms(build, display)  # wine: its server and desktop start too
            times = [first_frame_ms(build, display) for _ in range(runs)]
            rows["startup"].append(
                "%.1f / %.1f / %.1f" % (min(times), statistics.median(times), max(times))
            )
            rows["cold"].append("%.1f" % cold)
            if build.wine_prefix:
                wine_mode.end_wineserver(build.env(display, {}))
        print("Windows builds under wine beside the native build (%d frames, %d start-ups each):" % (frames, runs))
        table = [
            ("", [b.name for b in builds]),
            ("achieved fps (target 240)", rows["fps"]),
            ("frame interval p50 / p99 / max (ms)", rows["interval"]),
            ("cpu per frame, game process (ms)", rows["cpu"]),
            ("peak memory while playing (MiB)", rows["memory"]),
            ("first frame min / median / max (ms)", rows["startup"]),
            ("first frame of the first start (ms)", rows["cold"]),
        ]
        for label, cells in table:
            print("| %-36s | %s |" % (label, " | ".join("%-24s" % c for c in cells)))
        print("Wine is not Windows: these say how the builds run under wine 8 with Mesa's software OpenGL on")
        print("an Xvfb display here; a Windows machine has its own scheduler, timers, GPU drivers and compositor.")
    finally:
        for build in builds:
            if build.wine_prefix:
                wine_mode.end_wineserver(build.env(display, {}))
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
