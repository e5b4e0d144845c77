"""`cmake --install` into a fresh prefix: every file where menus, the launcher and AppStream look for it,
the icon drawn at each size from the game's colours, and the installed tree as AppStream validates it."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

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
            ("share/korvandel-vivazod/goodmusic.mp3", False),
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
        result = subprocess.run(
            ["appstreamcli", "validate-tree", "--no-net", self.prefix], capture_output=True, text=True
        )
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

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
