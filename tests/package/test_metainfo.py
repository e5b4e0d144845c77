"""The AppStream description as software centres read it: every address in it one that exists (none of the
names reserved for examples), the developer named in the form the system's AppStream reads, and no screen
size required that the window does not need, now that it fits a shorter screen scaled down."""

import os
import re
import shutil
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import appstream

METAINFO = None
# Names that can never be a real home (RFC 2606 and RFC 6761).
RESERVED = re.compile(r"://([^/]*\.)?(example|invalid|test|localhost)(\.[a-z]+)?(/|:|$)|://localhost", re.I)


class MetainfoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = ElementTree.parse(METAINFO).getroot()

    def test_no_address_points_nowhere(self):
        addresses = [e.text.strip() for e in self.root.iter() if e.tag in ("url", "image") and e.text]
        for address in addresses:
            with self.subTest(address=address):
                self.assertIsNone(RESERVED.search(address), "a placeholder address")

    def test_the_developer_is_named_as_this_systems_appstream_reads_it(self):
        # 1.0 reads the developer record and calls 0.16's tag outdated; 0.16 knows only its tag.
        if appstream.version() >= (1, 0):
            named, outdated = "developer/name", "developer_name"
        else:
            named, outdated = "developer_name", "developer"
        self.assertEqual(self.root.findtext(named), "The Korvandel vIvazod developers")
        self.assertIsNone(self.root.find(outdated))

    def test_no_screen_larger_than_the_smallest_window_is_required(self):
        for length in self.root.findall("requires/display_length"):
            self.fail("requires a display of %s %s" % (length.get("compare"), length.text))
        self.assertEqual(self.root.findtext("recommends/display_length"), "800")

    def test_validates_pedantically_without_a_note(self):
        result = appstream.run("validate", "--no-net", "--pedantic", METAINFO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        notes = [line for line in result.stdout.splitlines() if re.match(r"[EWI]: ", line)]
        self.assertEqual(notes, [])

    def test_the_allowance_for_the_missing_home_page_forgives_nothing_else(self):
        # A category no menu knows is a warning on every AppStream, and must still fail the check.
        with open(METAINFO, encoding="utf-8") as original:
            text = original.read()
        self.assertIn("<category>ArcadeGame</category>", text)
        work = tempfile.mkdtemp(prefix="korvandel-metainfo-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        broken = os.path.join(work, os.path.basename(METAINFO))
        with open(broken, "w", encoding="utf-8") as copy:
            copy.write(text.replace("<category>ArcadeGame</category>", "<category>NoSuchCategory</category>"))
        result = appstream.run("validate", "--no-net", "--pedantic", broken)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn("category-invalid", result.stdout)


if __name__ == "__main__":
    METAINFO = sys.argv.pop(1)
    unittest.main()
