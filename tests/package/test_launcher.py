"""The launcher against a stand-in game that reports the folder it was started in and what it found
there: where each player's folder goes, that only the first run writes hs.txt, that the installed music is
linked in, and that players keep apart."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LAUNCHER = None
FOLDER = "korvandel-vivazod"

# Reports what the game would see, then plays a "game" that leaves STAND_IN_SCORE in hs.txt.
STAND_IN = """#!/bin/sh
{
    echo "cwd=$(pwd)"
    echo "args=$*"
    echo "hs=$(cat hs.txt)"
    if [ -L goodmusic.mp3 ]; then echo "music=link:$(readlink goodmusic.mp3)"; else echo "music=file:$(cat goodmusic.mp3)"; fi
} >"$STAND_IN_REPORT"
if [ -n "${STAND_IN_SCORE:-}" ]; then printf %s "$STAND_IN_SCORE" >hs.txt; fi
exit "${STAND_IN_STATUS:-0}"
"""


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="korvandel-launcher-")
        self.addCleanup(shutil.rmtree, self.top)
        self.home = self.path("home")
        os.makedirs(self.home)

    def path(self, *parts):
        return os.path.join(self.top, *parts)

    def install(self, bindir="bin"):
        """An installed prefix: the launcher and the stand-in game in bindir, the music under share/games."""
        prefix = self.path("prefix")
        os.makedirs(os.path.join(prefix, bindir), exist_ok=True)
        launcher = os.path.join(prefix, bindir, "korvandel-vivazod")
        shutil.copy(LAUNCHER, launcher)
        game = os.path.join(prefix, bindir, "korvandel")
        with open(game, "w") as out:
            out.write(STAND_IN)
        os.chmod(game, 0o755)
        self.music = os.path.join(prefix, "share", "games", FOLDER, "goodmusic.mp3")
        os.makedirs(os.path.dirname(self.music), exist_ok=True)
        with open(self.music, "w") as out:
            out.write("installed music")
        return launcher

    def launch(self, launcher, env, score=None, status=None):
        """Runs the launcher from an unrelated folder; returns (exit status, the game's report or None)."""
        report = self.path("report")
        if os.path.exists(report):
            os.remove(report)
        env = dict(env, STAND_IN_REPORT=report, PATH=os.environ["PATH"])
        if score is not None:
            env["STAND_IN_SCORE"] = score
        if status is not None:
            env["STAND_IN_STATUS"] = str(status)
        result = subprocess.run([launcher, "--an-argument"], cwd=self.top, env=env, capture_output=True, text=True)
        if not os.path.exists(report):
            return result.returncode, None
        with open(report) as source:
            return result.returncode, dict(line.rstrip("\n").split("=", 1) for line in source)

    def test_the_players_folder(self):
        default = os.path.join(self.home, ".local/share", FOLDER)
        cases = [
            ("XDG_DATA_HOME set", {"XDG_DATA_HOME": self.path("data")}, os.path.join(self.path("data"), FOLDER)),
            ("XDG_DATA_HOME unset", {}, default),
            ("XDG_DATA_HOME empty", {"XDG_DATA_HOME": ""}, default),
            ("XDG_DATA_HOME relative, ignored", {"XDG_DATA_HOME": "data"}, default),
        ]
        launcher = self.install()
        for name, env, folder in cases:
            with self.subTest(name):
                status, seen = self.launch(launcher, dict(env, HOME=self.home))
                self.assertEqual(status, 0)
                self.assertEqual(seen["cwd"], folder)
                self.assertEqual(seen["args"], "--an-argument")
                self.assertEqual(seen["hs"], "0")
                self.assertEqual(seen["music"], "link:" + self.music)

    def test_what_is_already_in_the_folder(self):
        # (case, hs.txt before, hs.txt seen); the music the launcher links in
        cases = [
            ("first run seeds 0", None, "0"),
            ("a score is kept", "57", "57"),
            ("an unreadable score is left to the game", "junk", "junk"),
        ]
        launcher = self.install()
        folder = os.path.join(self.home, ".local/share", FOLDER)
        for name, score, seen_score in cases:
            with self.subTest(name):
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                hs = os.path.join(folder, "hs.txt")
                if score is not None:
                    with open(hs, "w") as out:
                        out.write(score)
                before = os.stat(hs) if score is not None else None
                status, seen = self.launch(launcher, {"HOME": self.home})
                self.assertEqual(status, 0)
                self.assertEqual(seen["hs"], seen_score)
                self.assertEqual(seen["music"], "link:" + self.music)
                if before is not None:
                    after = os.stat(hs)
                    self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))

    def test_the_music_already_in_the_folder(self):
        """Only the launcher's own link is renewed: one to an installed music file (this prefix's or an
        earlier one's) or one to nothing; whatever else the player put at goodmusic.mp3 stays."""
        launcher = self.install()
        folder = os.path.join(self.home, ".local/share", FOLDER)
        elsewhere = self.path("elsewhere", "share/games", FOLDER, "goodmusic.mp3")  # under another prefix
        older = self.path("older", "share", FOLDER, "goodmusic.mp3")  # where earlier installs kept the music
        mine = os.path.join(self.home, "Music", "mine.mp3")
        for path in (elsewhere, older, mine):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write("some music")
        # (case, what is at goodmusic.mp3 before: ("link", target) or ("file", text), what the game finds)
        cases = [
            ("the launcher's link stays", ("link", self.music), "link:" + self.music),
            ("a link to another install's music is renewed", ("link", elsewhere), "link:" + self.music),
            ("a link to an older install's music is renewed", ("link", older), "link:" + self.music),
            ("a link to nothing is renewed", ("link", "/nowhere/goodmusic.mp3"), "link:" + self.music),
            ("the player's link elsewhere is kept", ("link", mine), "link:" + mine),
            ("the player's relative link is kept", ("link", "../../../Music/mine.mp3"), "link:../../../Music/mine.mp3"),
            ("the player's own file is kept", ("file", "my music"), "file:my music"),
        ]
        for name, (kind, what), seen_music in cases:
            with self.subTest(name):
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                music = os.path.join(folder, "goodmusic.mp3")
                if kind == "link":
                    os.symlink(what, music)
                else:
                    with open(music, "w") as out:
                        out.write(what)
                status, seen = self.launch(launcher, {"HOME": self.home})
                self.assertEqual(status, 0)
                self.assertEqual(seen["music"], seen_music)

    def test_where_the_launcher_is_installed_and_started_from(self):
        cases = [
            ("bin", False),
            ("games", False),  # Debian's place for games
            ("bin", True),  # through a symbolic link elsewhere, as from /usr/local/bin
        ]
        for bindir, through_link in cases:
            with self.subTest(bindir=bindir, through_link=through_link):
                shutil.rmtree(self.path("prefix"), ignore_errors=True)
                launcher = self.install(bindir)
                if through_link:
                    link = self.path("link-to-launcher")
                    os.symlink(launcher, link)
                    launcher = link
                status, seen = self.launch(launcher, {"HOME": self.home})
                self.assertEqual(status, 0)
                self.assertEqual(seen["music"], "link:" + self.music)

    def test_the_games_exit_status_is_the_launchers(self):
        status, _ = self.launch(self.install(), {"HOME": self.home}, status=3)
        self.assertEqual(status, 3)

    def test_without_a_home_the_game_is_not_started(self):
        status, seen = self.launch(self.install(), {})
        self.assertEqual(status, 1)
        self.assertIsNone(seen)

    def test_players_keep_their_own_scores(self):
        launcher = self.install()
        homes = {name: self.path(name) for name in ("ana", "ben")}
        for home in homes.values():
            os.makedirs(home)
        self.launch(launcher, {"HOME": homes["ana"]}, score="80")
        _, ben = self.launch(launcher, {"HOME": homes["ben"]}, score="12")
        _, ana = self.launch(launcher, {"HOME": homes["ana"]})
        _, ben_again = self.launch(launcher, {"HOME": homes["ben"]})
        self.assertEqual((ben["hs"], ana["hs"], ben_again["hs"]), ("0", "80", "12"))


if __name__ == "__main__":
    LAUNCHER = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
