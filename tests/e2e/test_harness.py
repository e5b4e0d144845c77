"""The harness's own behaviour that needs no game: where E2E_SCREENSHOTS puts the screenshots kept."""

import os
import shutil
import tempfile
import unittest

import harness

ONE_PIXEL = harness.Picture(b"P6\n1 1\n255\n\x00\xf0\x00")


class EvidenceFolderTest(unittest.TestCase):
    def test_cases(self):
        # The tests run inside the build tree (here "build"), where a relative folder would be lost.
        cases = [
            # (E2E_SCREENSHOTS, where the screenshot lands under the scratch folder, or None for an error)
            ("{scratch}/shots", "shots/one.png"),
            ("{scratch}/deeper/shots", "deeper/shots/one.png"),
            ("shots", None),
            ("./shots", None),
            ("", None),
        ]
        for setting, expected in cases:
            with self.subTest(setting):
                scratch = tempfile.mkdtemp(prefix="korvandel-evidence-")
                self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
                os.mkdir(os.path.join(scratch, "build"))
                saved = os.environ.get("E2E_SCREENSHOTS"), os.getcwd()
                os.environ["E2E_SCREENSHOTS"] = setting.format(scratch=scratch)
                os.chdir(os.path.join(scratch, "build"))
                try:
                    if expected is None and setting:
                        with self.assertRaisesRegex(ValueError, "must be an absolute folder"):
                            harness.save_evidence(ONE_PIXEL, "one.png")
                    else:
                        harness.save_evidence(ONE_PIXEL, "one.png")
                finally:
                    os.environ.pop("E2E_SCREENSHOTS")
                    if saved[0] is not None:
                        os.environ["E2E_SCREENSHOTS"] = saved[0]
                    os.chdir(saved[1])
                kept = [os.path.relpath(os.path.join(d, f), scratch) for d, _, fs in os.walk(scratch) for f in fs]
                self.assertEqual(kept, [expected] if expected else [])


if __name__ == "__main__":
    harness.main()
