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

# The stand-ins: apt-get writes its arguments and the DEBIAN_FRONTEND it sees to the call log, and fails
# when FAKE_APT_FAILS names its verb; its simulation brings one package more than asked. sudo, like the
# real one, hands its command a reset environment; its -v fails when FAKE_SUDO_REFUSES is set.
FAKES = {
    "id": 'echo "$FAKE_UID"\n',
    "dpkg-query": 'case " $FAKE_INSTALLED " in *" ${@: -1} "*) echo "install ok installed" ;; esac\n',
    "apt-get": 'echo "frontend=${DEBIAN_FRONTEND:-unset} $*" >>"$FAKE_LOG"\n'
    'echo "apt-get says: $*"\n'
    'case " $* " in *" -s "*) for p in "$@" extra; do case "$p" in -* | *=* | install) ;; *) echo "Inst $p" ;; esac; '
    'done ;; esac\n'
    '[ -z "$FAKE_APT_FAILS" ] || case " $* " in *" $FAKE_APT_FAILS "*) exit 100 ;; esac\n',
    "sudo": 'echo "sudo $1" >>"$FAKE_LOG"\n'
    'if [ "$1" = -v ]; then [ -z "$FAKE_SUDO_REFUSES" ] || echo "sudo: a password is required" >&2; '
    'exit ${FAKE_SUDO_REFUSES:+1}; fi\n'
    'exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_APT_FAILS="$FAKE_APT_FAILS" "$@"\n',
}


class SetupTest(unittest.TestCase):
    def run_setup(self, uid, with_sudo, installed="", sudo_refuses="", apt_fails=""):
        """Runs setup.sh play with the stand-ins; returns (status, stdout + stderr, the apt-get and sudo
        calls). apt-get's own output goes to the setup log, self.setup_log."""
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
        for tool in ("bash", "env", "grep", "cat", "mkdir", "dirname", "tail"):
            os.symlink(subprocess.check_output(["which", tool], text=True).strip(), os.path.join(tools, tool))
        self.setup_log = os.path.join(folder, "setup.log")
        env = dict(PATH=folder + ":" + tools, FAKE_UID=str(uid), FAKE_LOG=log, FAKE_INSTALLED=installed,
                   FAKE_SUDO_REFUSES=sudo_refuses, FAKE_APT_FAILS=apt_fails, KORVANDEL_SETUP_LOG=self.setup_log)
        result = subprocess.run(["bash", SETUP, "play"], env=env, capture_output=True, text=True)
        with open(log) as calls:
            return result.returncode, result.stdout + result.stderr, calls.read().splitlines()

    def test_cases(self):
        apt = "-o DPkg::Lock::Timeout=600 "
        update = "frontend=unset " + apt + "update -qq"
        simulate = "frontend=unset " + apt + "install -s --no-install-recommends " + PLAY_PACKAGES
        install = "frontend=noninteractive " + apt + "install -y -qq --no-install-recommends " + PLAY_PACKAGES
        cases = [
            # (what, uid, sudo on PATH, the calls expected)
            ("root", 0, False, [update, simulate, install]),
            ("user with sudo", 1000, True, ["sudo -v", "sudo apt-get", update, simulate, "sudo env", install]),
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
        self.assertIn("sudo apt-get install " + PLAY_PACKAGES, stderr)

    def test_user_sudo_refuses_is_told_what_to_do(self):
        status, printed, calls = self.run_setup(1000, with_sudo=True, sudo_refuses="1")
        self.assertEqual((status, calls), (1, ["sudo -v"]))
        self.assertIn("These packages are missing: " + PLAY_PACKAGES, printed)
        self.assertIn("An administrator can install them with:\n    sudo apt-get install " + PLAY_PACKAGES, printed)

    def test_apt_output_goes_to_the_log_and_is_shown_on_failure(self):
        count = len(PLAY_PACKAGES.split())
        for what, apt_fails, status_expected, shown in [
            ("installed", "", 0, "that is %d packages; apt-get's output goes to" % (count + 1)),
            ("install fails", "-y", 1, "apt-get could not install them; the last lines of"),
            ("update fails", "update", 1, "apt-get update failed; the last lines of"),
        ]:
            with self.subTest(what):
                status, printed, _ = self.run_setup(0, with_sudo=False, apt_fails=apt_fails)
                self.assertEqual(status, status_expected, printed)
                self.assertIn("Installing %d packages: %s" % (count, PLAY_PACKAGES), printed)
                self.assertIn(shown, printed)
                with open(self.setup_log) as log:
                    self.assertIn("apt-get says:", log.read())
                # apt-get's own lines are in the terminal only when something failed.
                self.assertEqual("apt-get says:" in printed, status != 0)

    def test_nothing_missing_installs_nothing(self):
        status, stderr, calls = self.run_setup(1000, with_sudo=True, installed=PLAY_PACKAGES)
        self.assertEqual((status, calls), (0, []), stderr)


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv[1])
    PLAY_PACKAGES = play_packages(SETUP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
