"""scripts/setup.sh against stand-ins for id, dpkg-query, sudo and apt-get on PATH: what it asks apt-get to
do, in what environment, as root, as a user with sudo, and as a user without it."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SETUP = None
PLAY_PACKAGES = None  # what setup.sh play installs, as its build_packages list names them


def play_packages(setup):
    """The build_packages list of setup.sh, so the test follows the list rather than copying it."""
    with open(setup) as script:
        found = re.search(r"^build_packages=\(([^)]*)\)", script.read(), re.M)
    return " ".join(found.group(1).split())

# The stand-ins: apt-get writes its arguments and the DEBIAN_FRONTEND it sees to the call log; sudo, like
# the real one, hands its command a reset environment.
FAKES = {
    "id": 'echo "$FAKE_UID"\n',
    "dpkg-query": 'case " $FAKE_INSTALLED " in *" ${@: -1} "*) echo "install ok installed" ;; esac\n',
    "apt-get": 'echo "frontend=${DEBIAN_FRONTEND:-unset} $*" >>"$FAKE_LOG"\n',
    "sudo": 'echo "sudo $1" >>"$FAKE_LOG"\nexec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" "$@"\n',
}


class SetupTest(unittest.TestCase):
    def run_setup(self, uid, with_sudo, installed=""):
        """Runs setup.sh play with the stand-ins; returns (status, stderr, the apt-get and sudo calls)."""
        folder = tempfile.mkdtemp(prefix="korvandel-setup-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        for name, body in FAKES.items():
            if name == "sudo" and not with_sudo:
                continue
            path = os.path.join(folder, name)
            with open(path, "w") as out:
                out.write("#!/bin/bash\n" + body)
            os.chmod(path, 0o755)
        log = os.path.join(folder, "calls")
        open(log, "w").close()
        # Only the stand-ins and the shell's own tools: no real sudo or apt-get can be reached.
        tools = os.path.join(folder, "tools")
        os.mkdir(tools)
        for tool in ("bash", "env", "grep", "cat"):
            os.symlink(subprocess.check_output(["which", tool], text=True).strip(), os.path.join(tools, tool))
        env = dict(PATH=folder + ":" + tools, FAKE_UID=str(uid), FAKE_LOG=log, FAKE_INSTALLED=installed)
        result = subprocess.run(["bash", SETUP, "play"], env=env, capture_output=True, text=True)
        with open(log) as calls:
            return result.returncode, result.stderr, calls.read().splitlines()

    def test_cases(self):
        apt = "-o DPkg::Lock::Timeout=600 "
        update = "frontend=unset " + apt + "update -qq"
        install = "frontend=noninteractive " + apt + "install -y -qq --no-install-recommends " + PLAY_PACKAGES
        cases = [
            # (what, uid, sudo on PATH, the calls expected)
            ("root", 0, False, [update, install]),
            ("user with sudo", 1000, True, ["sudo apt-get", update, "sudo env", install]),
        ]
        for what, uid, with_sudo, expected in cases:
            with self.subTest(what):
                status, stderr, calls = self.run_setup(uid, with_sudo)
                self.assertEqual(status, 0, stderr)
                self.assertEqual(calls, expected)

    def test_user_without_sudo_is_told_what_to_do(self):
        status, stderr, calls = self.run_setup(1000, with_sudo=False)
        self.assertEqual(status, 1)
        self.assertEqual(calls, [])
        self.assertIn("These packages are missing: cmake", stderr)
        self.assertIn("install sudo", stderr)

    def test_nothing_missing_installs_nothing(self):
        status, stderr, calls = self.run_setup(1000, with_sudo=True, installed=PLAY_PACKAGES)
        self.assertEqual((status, calls), (0, []), stderr)


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv[1])
    PLAY_PACKAGES = play_packages(SETUP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
