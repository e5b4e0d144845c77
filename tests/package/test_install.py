"""`cmake --install` into a fresh prefix: every file where menus, the launcher and AppStream look for it,
the icon drawn at each size from the game's colours, and the installed tree as AppStream validates it."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import appstream

BUILD = None
APP_ID = None
ICON_SIZES = (16, 32, 48, 64, 128, 256)
PLAYER = (0, 82, 172, 255)
TRANSPARENT_ALPHA = 0


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="korvandel-install-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_every_file_is_in_place(self):
        expected = [
            ("bin/korvandel", True),
            ("bin/korvandel-vivazod", True),
            ("share/games/korvandel-vivazod/goodmusic.mp3", False),
            ("share/applications/%s.desktop" % APP_ID, False),
            ("share/metainfo/%s.metainfo.xml" % APP_ID, False),
            ("share/man/man6/korvandel.6.gz", False),
            ("share/man/man6/korvandel-vivazod.6.gz", False),
            ("share/doc/korvandel-vivazod/copyright", False),
            ("share/doc/korvandel-vivazod/changelog.Debian.gz", False),
        ]
        for path, executable in expected:
            with self.subTest(path=path):
                full = os.path.join(self.prefix, path)
                self.assertTrue(os.path.isfile(full))
                self.assertEqual(os.access(full, os.X_OK), executable)

    def test_the_icon_at_each_size_shows_the_disc_on_a_transparent_ground(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.prefix, "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
                self.assertEqual(self.pixel(path, -1, -1), (size, size))
                self.assertEqual(self.pixel(path, size // 2, size // 2), PLAYER)
                self.assertEqual(self.pixel(path, 0, 0)[3], TRANSPARENT_ALPHA)

    def test_appstream_accepts_the_installed_tree(self):
        result = appstream.run("validate-tree", "--no-net", self.prefix)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_local_install_leaves_a_players_folder_alone(self):
        """`cmake --install --prefix ~/.local` after the package's launcher has made the player's folder,
        ~/.local/share/korvandel-vivazod, with its link to the package's music."""
        work = tempfile.mkdtemp(prefix="korvandel-local-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        package, local = os.path.join(work, "usr"), os.path.join(work, "home", ".local")
        shutil.copytree(self.prefix, package, symlinks=True)
        with open(os.path.join(package, "bin", "korvandel"), "w") as game:
            game.write("#!/bin/sh\nexit 0\n")  # the launcher's game: only the folder matters here
        installed_music = [os.path.join(folder, name) for folder, _, names in os.walk(package) for name in names
                           if name == "goodmusic.mp3"]
        self.assertEqual(len(installed_music), 1, installed_music)
        os.chmod(installed_music[0], 0o444)  # as a package's file is to its player: not theirs to change
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        env.pop("XDG_DATA_HOME", None)
        subprocess.run([os.path.join(package, "bin", "korvandel-vivazod")], env=env, check=True)
        players = os.path.join(local, "share", "korvandel-vivazod")
        self.assertEqual(os.readlink(os.path.join(players, "goodmusic.mp3")), installed_music[0])

        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", local], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.readlink(os.path.join(players, "goodmusic.mp3")), installed_music[0])
        self.assertEqual(os.stat(installed_music[0]).st_mode & 0o777, 0o444)
        with open(os.path.join(players, "hs.txt")) as score:
            self.assertEqual(score.read(), "0")
        local_music = [os.path.join(folder, name) for folder, _, names in os.walk(local) for name in names
                       if name == "goodmusic.mp3" and not os.path.islink(os.path.join(folder, name))]
        self.assertEqual(len(local_music), 1, "the local install's music is not a file of its own")

    def pixel(self, path, x, y):
        """The RGBA of one pixel of a PNG, or its (width, height) for x = y = -1."""
        if x < 0:
            out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
            return tuple(int(n) for n in out.stdout.split())
        out = subprocess.run(
            ["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
            capture_output=True,
            text=True,
            check=True,
        ).stdout
        channels = re.search(r"^0,0: \(([^)]*)\)", out, re.M).group(1).split(",")
        return tuple(round(float(c)) for c in channels)


if __name__ == "__main__":
    BUILD, APP_ID = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
