"""scripts/arm64.sh where it cannot run: in a copy of it, with stand-ins for dpkg and scripts/setup.sh, it
ends with status 3 and says why, on its last line and in build-logs/arm64-skipped.txt (scripts/test.sh's
closing line reads it), before building anything."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARM64_SH = None


class Arm64StageTest(unittest.TestCase):
    def run_stage(self, architecture, setup_status):
        """Runs the copy on a machine whose dpkg says `architecture` and whose setup.sh ends with
        setup_status; returns (status, last line of its error output, the skip file's text or None)."""
        folder = tempfile.mkdtemp(prefix="korvandel-arm64-sh-")
        self.addCleanup(shutil.rmtree, folder)
        os.makedirs(os.path.join(folder, "scripts"))
        os.makedirs(os.path.join(folder, "bin"))
        shutil.copy(ARM64_SH, os.path.join(folder, "scripts", "arm64.sh"))
        stand_ins = {
            os.path.join(folder, "bin", "dpkg"): 'echo "%s"\n' % architecture,
            os.path.join(folder, "scripts", "setup.sh"): 'echo "setup: apt-get failed" >&2\nexit %d\n' % setup_status,
            # Nothing may be built once the stage has given up.
            os.path.join(folder, "bin", "cmake"): 'echo "cmake ran" >&2\nexit 1\n',
        }
        for path, body in stand_ins.items():
            with open(path, "w") as script:
                script.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)
        result = subprocess.run(
            ["bash", os.path.join(folder, "scripts", "arm64.sh"), "build"],
            env=dict(os.environ, PATH=os.path.join(folder, "bin") + ":" + os.environ["PATH"]),
            capture_output=True,
            text=True,
            timeout=60,
        )
        self.assertNotIn("cmake ran", result.stderr)
        skipped = os.path.join(folder, "build-logs", "arm64-skipped.txt")
        text = open(skipped).read().strip() if os.path.exists(skipped) else None
        return result.returncode, result.stderr.strip().splitlines()[-1], text

    def test_where_it_cannot_run_it_says_why_with_status_3(self):
        cases = [
            ("another architecture", "riscv64", 0, "this machine is riscv64"),
            ("no cross packages", "amd64", 1, "cross packages for arm64 could not be installed"),
        ]
        for what, architecture, setup_status, reason in cases:
            with self.subTest(what):
                status, last_line, skipped = self.run_stage(architecture, setup_status)
                self.assertEqual(status, 3)
                self.assertIn(reason, last_line)
                self.assertIn(reason, skipped)


if __name__ == "__main__":
    ARM64_SH = sys.argv.pop(1)
    unittest.main(verbosity=2)
