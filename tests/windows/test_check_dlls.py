"""tools/windows/check-dlls.sh on folders made from a Windows build's programs: a folder passes only when
every DLL its files import is in it or part of Windows.
    test_check_dlls.py BIN_FOLDER   (a layer build's bin/: korvandel.exe, SDL2.dll, libmpg123-0.dll)"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows", "check-dlls.sh")
BIN = None


class CheckDllsTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (files copied from the build, exit status, what the complaint names)
            (["korvandel.exe", "SDL2.dll", "libmpg123-0.dll"], 0, None),
            (["korvandel.exe", "libmpg123-0.dll"], 1, "korvandel.exe imports SDL2.dll"),
            (["korvandel.exe", "SDL2.dll"], 1, "korvandel.exe imports libmpg123-0.dll"),
            (["SDL2.dll"], 0, None),  # a DLL of Windows' own imports only
        ]
        for files, status, complaint in cases:
            with self.subTest(files=files):
                folder = tempfile.mkdtemp(prefix="korvandel-dlls-")
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                for name in files:
                    shutil.copy(os.path.join(BIN, name), folder)
                result = subprocess.run([CHECK, folder], capture_output=True, text=True)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if complaint:
                    self.assertIn(complaint, result.stderr)


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
