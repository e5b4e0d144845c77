"""scripts/lib/skipped_tests.py names each test CTest skipped with the reason the test gave, which CTest
itself hides: a GoogleTest GTEST_SKIP() message, and a test that skips by its exit status."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# A project of three tests: one skipped as GoogleTest prints it, one by SKIP_RETURN_CODE, one that runs.
PROJECT = r'''cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME HighScoreFile.OnAFullDisk COMMAND sh -c "echo '[ RUN      ] HighScoreFile.OnAFullDisk'; echo 'high_score_test.cpp:707: Skipped'; echo 'no permission to mount a small file system'; echo '[  SKIPPED ] HighScoreFile.OnAFullDisk (0 ms)'")
set_tests_properties(HighScoreFile.OnAFullDisk PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME e2e.no_sway COMMAND sh -c "echo starting; echo 'sway is not installed'; exit 77")
set_tests_properties(e2e.no_sway PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME runs COMMAND sh -c "echo Skipped; exit 0")
'''


class SkippedTestsTest(unittest.TestCase):
    def test_each_skipped_test_with_its_reason(self):
        work = tempfile.mkdtemp(prefix="korvandel-skips-")
        self.addCleanup(shutil.rmtree, work)
        with open(os.path.join(work, "CMakeLists.txt"), "w") as project:
            project.write(PROJECT)
        tree = os.path.join(work, "build-test")
        subprocess.run(["cmake", "-S", work, "-B", tree], check=True, capture_output=True)
        junit = os.path.join(work, "build-test-1.xml")
        subprocess.run(["ctest", "--test-dir", tree, "--output-junit", junit], check=True, capture_output=True)
        printed = subprocess.run([sys.executable, SCRIPT, junit, os.path.join(work, "absent.xml")],
                                 check=True, capture_output=True, text=True).stdout
        self.assertEqual(printed.splitlines(), [
            "HighScoreFile.OnAFullDisk (build-test): no permission to mount a small file system",
            "e2e.no_sway (build-test): sway is not installed",
        ])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
