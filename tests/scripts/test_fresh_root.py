"""scripts/lib/fresh-root.sh refuses every folder that is not a root it made, before it unmounts, ends or
removes anything. Folders of the system are only ever given to the path check, which acts on nothing."""

import os
import subprocess
import sys
import tempfile
import unittest

LIBRARY = None


def call(function, folder):
    """Runs one function of the library on folder; returns (status, standard output, standard error)."""
    script = 'source "$1" && %s "$2"' % function
    result = subprocess.run(["bash", "-c", script, "bash", LIBRARY, folder], capture_output=True, text=True)
    return result.returncode, result.stdout.strip(), result.stderr


class FreshRootTest(unittest.TestCase):
    def test_system_folders_are_refused(self):
        for folder in ["", "/", "//", "/var", "/var/", "/var/tmp/..", "/tmp/../usr", "/home/.", "/work/../etc"]:
            with self.subTest(folder):
                status, printed, _ = call("fresh_root_own_path", folder)
                self.assertEqual((status, printed), (1, ""))

    def test_folders_it_did_not_make_are_left_alone(self):
        scratch = tempfile.mkdtemp(prefix="korvandel-fresh-root-")
        self.addCleanup(subprocess.run, ["rm", "-rf", scratch])
        keep = os.path.join(scratch, "keep")
        os.mkdir(keep)
        open(os.path.join(keep, "file"), "w").close()
        for folder in [keep, keep + "/", keep + "/../keep"]:
            with self.subTest(folder):
                status, _, stderr = call("fresh_root_cleanup", folder)
                self.assertEqual(status, 1)
                self.assertIn("did not make it", stderr)
                self.assertTrue(os.path.exists(os.path.join(keep, "file")))

    def test_a_missing_root_is_already_clean(self):
        scratch = tempfile.mkdtemp(prefix="korvandel-fresh-root-")
        self.addCleanup(subprocess.run, ["rm", "-rf", scratch])
        self.assertEqual(call("fresh_root_cleanup", os.path.join(scratch, "gone"))[0], 0)
        self.assertTrue(os.path.isdir(scratch))

    def test_sources_of_another_release_come_from_the_hosts_mirrors(self):
        scratch = tempfile.mkdtemp(prefix="korvandel-fresh-root-")
        self.addCleanup(subprocess.run, ["rm", "-rf", scratch])
        # A stand-in apt-get that lists a bookworm host's sources, a vendor's among them.
        with open(os.path.join(scratch, "apt-get"), "w") as fake:
            fake.write(
                "#!/bin/sh\n"
                "echo 'http://mirror/debian/ bookworm main'\n"
                "echo 'http://mirror/debian/ bookworm-updates main'\n"
                "echo 'http://mirror/debian-security/ bookworm-security main'\n"
                "echo 'https://vendor/apt/ nodistro main'\n"
            )
        os.chmod(os.path.join(scratch, "apt-get"), 0o755)
        cases = [
            ("bookworm", ["http://mirror/debian-security/ bookworm-security main", "http://mirror/debian/ bookworm main",
                          "http://mirror/debian/ bookworm-updates main"]),
            ("trixie", ["http://mirror/debian-security/ trixie-security main", "http://mirror/debian/ trixie main",
                        "http://mirror/debian/ trixie-updates main"]),
        ]
        for suite, expected in cases:
            with self.subTest(suite):
                env = dict(os.environ, PATH=scratch + ":" + os.environ["PATH"], FRESH_ROOT_SUITE=suite,
                           FRESH_ROOT_HOST_SUITE="bookworm")
                result = subprocess.run(["bash", "-c", 'source "$1" && fresh_root_host_sources', "bash", LIBRARY],
                                        env=env, capture_output=True, text=True)
                self.assertEqual((result.returncode, result.stdout.splitlines()), (0, expected), result.stderr)


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
