"""What Windows shows of the game's exe comes from its resources: the icon (Explorer, the taskbar, Alt+Tab and,
through SDL's window class, the window), the version information (Task Manager, the volume mixer,
Properties > Details) and the manifest (DPI awareness, the Windows versions, the code page). Read with
icoutils' wrestool, as they are in the file:
    test_resources.py GAME.exe [ANYTHING]"""

import re
import struct
import subprocess
import sys
import unittest

ICON_GROUP, VERSION, MANIFEST = 14, 16, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"  # the manifest's supportedOS of Windows 10 and 11


def resources(exe):
    """[(type, name)] of every resource, in the file's order."""
    listing = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        kind = re.search(r"--type=(\d+)", line)
        name = re.search(r"--name=(\S+)", line)
        if kind and name:
            found.append((int(kind.group(1)), name.group(1).strip("'")))
    return found


def resource(exe, kind, name):
    return subprocess.run(
        ["wrestool", "-x", "--raw", "--type=%d" % kind, "--name=%s" % name, exe], capture_output=True, check=True
    ).stdout


def icon_sizes(group):
    """The pixel sizes an icon group holds (its GRPICONDIR: a count, then 14 bytes an icon; 0 means 256)."""
    count = struct.unpack_from("<H", group, 4)[0]
    return sorted((group[6 + 14 * i] or 256) for i in range(count))


def version_string(info, key):
    """A value of the version information's string table (UTF-16, each key and value ending in a zero)."""
    text = info.decode("utf-16-le", errors="replace")
    found = re.search(key + r"\x00+([^\x00]*)\x00", text)
    return found.group(1) if found else None


class ResourcesTest(unittest.TestCase):
    exe = None

    def test_each_resource_windows_shows(self):
        found = resources(self.exe)
        icons = [name for kind, name in found if kind == ICON_GROUP]
        versions = [name for kind, name in found if kind == VERSION]
        manifests = [name for kind, name in found if kind == MANIFEST]
        self.assertEqual(len(icons), 1, "one icon group, which Explorer and SDL's window class take first")
        self.assertEqual(len(versions), 1, "one version information: the game's, no library's")
        self.assertEqual(manifests, ["1"], "the program's own manifest")

        info = resource(self.exe, VERSION, versions[0])
        manifest = resource(self.exe, MANIFEST, manifests[0]).decode("utf-8")
        group = resource(self.exe, ICON_GROUP, icons[0])

        def in_manifest(pattern):
            return re.search(pattern, manifest) is not None

        cases = [
            ("the icon at the sizes Windows asks for", icon_sizes(group), [16, 32, 48, 64, 128, 256]),
            ("the product's name", version_string(info, "ProductName"), "Korvandel vIvazod"),
            ("what Task Manager calls it", version_string(info, "FileDescription"), "Korvandel vIvazod"),
            ("its version", version_string(info, "ProductVersion"), "1.0"),
            ("its licence", "MIT" in (version_string(info, "LegalCopyright") or ""), True),
            ("its file's name in the zip", version_string(info, "OriginalFilename"), "korvandel-vivazod.exe"),
            ("per-monitor DPI awareness, v2", in_manifest(r"<dpiAwareness[^>]*>\s*PerMonitorV2<"), True),
            ("per monitor where v2 is not known", in_manifest(r"<dpiAware[^>]*>\s*true/pm<"), True),
            ("Windows 10 and 11 among the versions it is made for", WINDOWS_10 in manifest, True),
            ("UTF-8 as the code page of every path", in_manifest(r"<activeCodePage[^>]*>\s*UTF-8<"), True),
            ("started as the player, never as administrator", in_manifest(r'level="asInvoker"'), True),
        ]
        for what, value, expected in cases:
            with self.subTest(what):
                self.assertEqual(value, expected)


if __name__ == "__main__":
    ResourcesTest.exe = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
