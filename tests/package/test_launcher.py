"""The launcher against a stand-in game that reports the folder it was started in and what it found
there: where each player's folder goes, that only the first run writes hs.txt, that the installed music is
linked in, and that players keep apart."""

import os
import pwd
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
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


USER_PREFIX = "korvandel-player-"


class Player:
    """Whom the launcher runs as: a user of this test's own when run as root (root may write any folder, so
    a read-only one would show nothing), made without a home and removed afterwards, checked by name and
    uid first; else the caller."""

    def __init__(self):
        self.name = None
        if os.geteuid() != 0:
            self.uid, self.gid = os.getuid(), os.getgid()
            return
        failure = "every name tried was taken"
        for _ in range(20):
            name = USER_PREFIX + secrets.token_hex(4)
            try:
                pwd.getpwnam(name)
                continue  # somebody's: never ours to touch
            except KeyError:
                pass
            made = subprocess.run(
                ["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                 "--shell", "/usr/sbin/nologin", name],
                capture_output=True, text=True)
            if made.returncode == 0:
                entry = pwd.getpwnam(name)
                self.name, self.uid, self.gid = name, entry.pw_uid, entry.pw_gid
                return
            failure = made.stderr.strip()  # another test holding the lock on /etc/passwd
            time.sleep(0.2)
        raise RuntimeError("could not make a user: " + failure)

    def remove(self):
        if self.name is None:
            return
        name, self.name = self.name, None
        try:
            entry = pwd.getpwnam(name)
        except KeyError:
            return
        if not name.startswith(USER_PREFIX) or entry.pw_uid != self.uid:
            raise RuntimeError("refusing to remove user %s: not the one this test made" % name)
        subprocess.run(["userdel", name], check=True, capture_output=True)

    def owns(self, path):
        os.chown(path, self.uid, self.gid)

    def popen(self, command, **options):
        if self.name is not None:
            options.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(command, **options)


class SessionBus:
    """The player's desktop session bus (a dbus-daemon of the player's own), with dbus-monitor recording
    what is sent to the notification service: this machine has no desktop to show a notification."""

    def __init__(self, player, folder):
        self.log_path = os.path.join(folder, "notifications")
        self.daemon = player.popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.log = open(self.log_path, "w")
        self.monitor = player.popen(["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'"],
                                    env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
                                    stdout=self.log, stderr=subprocess.DEVNULL)
        # A monitor gives up its name once it watches the bus.
        self.wait_for(lambda text: "NameLost" in text)

    def wait_for(self, found, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path) as log:
                text = log.read()
            if found(text):
                return text
            time.sleep(0.05)
        return text

    def mark(self):
        """Notes where the notifications of the next launch begin."""
        with open(self.log_path) as log:
            self.start = len(log.read())

    def notifications(self):
        """The texts of the notifications sent since mark(), once the launcher's have arrived (it does not
        wait for them)."""
        self.wait_for(lambda text: "member=Notify" in text[self.start:], timeout=5)
        time.sleep(0.2)
        with open(self.log_path) as log:
            text = log.read()[self.start:]
        calls = text.split("member=Notify")[1:]
        # Notify's arguments: the application, the one to replace, the icon, the summary, the body...
        return [re.findall(r'^   string "(.*)"$', call, re.M)[3] for call in calls]

    def stop(self):
        for process in (self.monitor, self.daemon):
            process.terminate()
            process.wait(timeout=10)
        self.daemon.stdout.close()
        self.log.close()


class InstalledLauncher(unittest.TestCase):
    """A launcher installed beside a stand-in game, and a home for the player."""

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


class LauncherTest(InstalledLauncher):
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


class WhenThePlayersFolderFailsTest(InstalledLauncher):
    """The game starts whatever the player's folder allows, as another user (the player) meets it: in a
    read-only folder when it holds the player's score, else in a folder of the run's own that keeps the best
    score until the game closes; and the launcher says why on standard error, which the desktop keeps with
    the game's log, and to the desktop's notifications."""

    def setUp(self):
        super().setUp()
        self.player = Player()
        self.addCleanup(self.player.remove)
        os.chmod(self.top, 0o755)
        self.out = self.path("out")
        os.makedirs(self.out)
        for path in (self.home, self.out):
            self.player.owns(path)
        self.addCleanup(self.writable_again)
        self.bus = SessionBus(self.player, self.out)
        self.addCleanup(self.bus.stop)
        self.launcher = self.install()
        self.folder = os.path.join(self.home, ".local/share", FOLDER)

    def writable_again(self):
        for root, folders, _ in os.walk(self.top):
            for name in folders:
                os.chmod(os.path.join(root, name), 0o755)

    def launch_as_player(self, env, status=None):
        """Runs the launcher as the player with their session bus; returns its exit status, the game's report
        (None if it did not start), what it said on standard error and in notifications."""
        report = os.path.join(self.out, "report")
        if os.path.exists(report):
            os.remove(report)
        env = dict(env, STAND_IN_REPORT=report, STAND_IN_SCORE="80", PATH=os.environ["PATH"],
                   DBUS_SESSION_BUS_ADDRESS=self.bus.address)
        if status is not None:
            env["STAND_IN_STATUS"] = str(status)
        self.bus.mark()
        launcher = self.player.popen([self.launcher], cwd="/", env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        _, said = launcher.communicate(timeout=60)
        seen = None
        if os.path.exists(report):
            with open(report) as source:
                seen = dict(line.rstrip("\n").split("=", 1) for line in source)
        told = self.bus.notifications() if said else []
        return launcher.returncode, seen, said, told

    def players_folder(self, score=None, music=None, read_only=True):
        """Makes the player's folder with hs.txt holding score and goodmusic.mp3 linking to music."""
        os.makedirs(self.folder)
        if score is not None:
            with open(os.path.join(self.folder, "hs.txt"), "w") as out:
                out.write(score)
        if music is not None:
            os.symlink(music, os.path.join(self.folder, "goodmusic.mp3"))
        for root, folders, files in os.walk(self.home):
            for name in folders + files:
                os.lchown(os.path.join(root, name), self.player.uid, self.player.gid)
        if read_only:
            os.chmod(self.folder, 0o555)

    def test_a_read_only_folder_holding_the_score(self):
        elsewhere = self.path("elsewhere", "share/games", FOLDER, "goodmusic.mp3")  # under another prefix
        os.makedirs(os.path.dirname(elsewhere))
        with open(elsewhere, "w") as out:
            out.write("earlier music")
        # (case, the link in the folder, the music the game finds, what the launcher says)
        cases = [
            ("the launcher's link", self.music, "link:" + self.music, None),
            ("a link to an earlier install's music", elsewhere, "link:" + elsewhere, "earlier install's music"),
            ("a link to nothing", "/nowhere/goodmusic.mp3", "link:/nowhere/goodmusic.mp3", "without music"),
        ]
        for name, link, music, says in cases:
            with self.subTest(name):
                self.writable_again()
                shutil.rmtree(self.folder, ignore_errors=True)
                self.players_folder(score="57", music=link)
                status, seen, said, told = self.launch_as_player({"HOME": self.home})
                self.assertEqual(status, 0, said)
                self.assertEqual((seen["cwd"], seen["hs"], seen["music"]), (self.folder, "57", music))
                if says is None:
                    self.assertEqual(said, "")
                else:
                    self.assertIn(says, said)
                    self.assertIn("Permission denied", said)
                    self.assertEqual(len(told), 1)
                    self.assertIn(says, told[0])

    def test_a_folder_that_cannot_be_made_or_written(self):
        a_file = self.path("a-file")
        with open(a_file, "w") as out:
            out.write("not a folder")
        read_only_home = self.path("read-only-home")
        os.makedirs(read_only_home)
        self.player.owns(read_only_home)
        # (case, the environment, the player's folder made read-only first, what the launcher says)
        cases = [
            ("a home that cannot be written", {"HOME": read_only_home}, False,
             ["could not be made", read_only_home, "Permission denied"]),
            ("no home at all", {"HOME": "/nonexistent"}, False,
             ["could not be made", "/nonexistent/.local/share/" + FOLDER, "Permission denied"]),
            ("XDG_DATA_HOME naming a file", {"HOME": self.home, "XDG_DATA_HOME": a_file}, False,
             ["could not be made", "XDG_DATA_HOME, " + a_file, "Not a directory"]),
            ("neither HOME nor XDG_DATA_HOME", {}, False, ["neither HOME nor XDG_DATA_HOME"]),
            ("a read-only folder before the first game", {"HOME": self.home}, True,
             ["cannot be written", self.folder]),
        ]
        for name, env, read_only_folder, says in cases:
            with self.subTest(name):
                self.writable_again()
                os.chmod(read_only_home, 0o555)
                shutil.rmtree(self.folder, ignore_errors=True)
                if read_only_folder:
                    self.players_folder()
                status, seen, said, told = self.launch_as_player(env, status=3)
                self.assertEqual(status, 3, said)
                self.assertIsNotNone(seen, said)
                self.assertNotIn(self.home, seen["cwd"])
                self.assertEqual((seen["hs"], seen["music"]), ("0", "link:" + self.music))
                self.assertFalse(os.path.exists(seen["cwd"]), "the run's folder is left behind")
                self.assertEqual(len(told), 1)
                for words in ["kept only until the game closes"] + says:
                    self.assertIn(words, said)
                    self.assertIn(words, told[0])
                self.assertFalse(os.path.exists(os.path.join(self.folder, "hs.txt")))


if __name__ == "__main__":
    LAUNCHER = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
