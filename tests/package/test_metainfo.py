"""The AppStream description as software centres read it: every address in it one that exists (none of the
names reserved for examples), the developer named for AppStream 0.16 as well as 1.0, and no screen size
required that the window does not need, now that it fits a shorter screen scaled down."""

import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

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

    def test_the_developer_is_named_for_every_appstream(self):
        self.assertEqual(self.root.findtext("developer_name"), "The Korvandel vIvazod developers")
        self.assertEqual(self.root.findtext("developer/name"), "The Korvandel vIvazod developers")

    def test_no_screen_larger_than_the_smallest_window_is_required(self):
        for length in self.root.findall("requires/display_length"):
            self.fail("requires a display of %s %s" % (length.get("compare"), length.text))
        self.assertEqual(self.root.findtext("recommends/display_length"), "800")

    def test_validates_pedantically_without_a_note(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", METAINFO],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        notes = [line for line in result.stdout.splitlines() if re.match(r"[EWI]: ", line)]
        # 0.16 does not know 1.0's developer record, and 1.0 calls 0.16's tag outdated: each says so, once.
        allowed = re.compile(r"[I]: \S+: (unknown-tag developer|developer-name-tag-deprecated)")
        self.assertEqual([n for n in notes if not allowed.match(n)], [])


if __name__ == "__main__":
    METAINFO = sys.argv.pop(1)
    unittest.main()
