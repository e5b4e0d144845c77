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
APT_OPTIONS = None  # the options of every apt-get call


def play_packages(setup):
    """The build_packages list of setup.sh, so the test follows the list rather than copying it."""
    with open(setup) as script:
        found = re.search(r"^build_packages=\(([^)]*)\)", script.read(), re.M)
    return " ".join(found.group(1).split())


def apt_options(setup):
    """The options setup.sh gives every apt-get call, as its apt array names them."""
    with open(setup) as script:
        found = re.search(r"^apt=\(apt-get ([^)]*)\)", script.read(), re.M)
    return " ".join(found.group(1).split())

# The stand-ins: apt-get writes its arguments and the DEBIAN_FRONTEND it sees to the call log, and fails
# when FAKE_APT_FAILS names its verb; its simulation brings one package more than asked. sudo, like the
# real one, hands its command a reset environment, and answers as FAKE_SUDO says the machine's sudoers do:
#   nopasswd  a user in group sudo who also has "NOPASSWD: ALL", as cloud images set up their default user:
#             every command runs without a password, but -v asks for one (sudo's verifypw=all)
#   password  every command asks for the password (-n: "a password is required")
#   refuses   sudo lets the user run nothing
# Asking for the password goes to the call log as "password asked", and sudo's prompt to the terminal
# (FAKE_TTY, the file that setup.sh's output goes to, as it would share the terminal); once given, sudo asks
# no more (its timestamp).
FAKES = {
    "id": 'case "$1" in -un) echo player ;; *) echo "$FAKE_UID" ;; esac\n',
    "dpkg-query": 'case " $FAKE_INSTALLED " in *" ${@: -1} "*) echo "install ok installed" ;; esac\n',
    "apt-get": 'echo "frontend=${DEBIAN_FRONTEND:-unset} $*" >>"$FAKE_LOG"\n'
    'echo "apt-get says: $*"\n'
    'case " $* " in *" -s "*) for p in "$@" extra; do case "$p" in -* | *=* | install) ;; *) echo "Inst $p" ;; esac; '
    'done ;; esac\n'
    '[ -z "$FAKE_APT_FAILS" ] || case " $* " in *" $FAKE_APT_FAILS "*) exit 100 ;; esac\n'
    # Without a network apt-get update says which sources it could not reach, and succeeds.
    'case "$FAKE_APT_REACHES $*" in\n'
    'none*update) echo "Err:1 http://archive.invalid/debian bookworm InRelease"\n'
    '  echo "  Temporary failure resolving \'archive.invalid\'"\n'
    '  echo "W: Failed to fetch http://archive.invalid/debian/dists/bookworm/InRelease" ;;\n'
    'some*update) echo "Hit:1 http://archive.invalid/debian bookworm InRelease"\n'
    '  echo "Err:2 http://other.invalid/debian bookworm InRelease" ;;\n'
    'esac\n',
    # dpkg knows the foreign architectures FAKE_FOREIGN names; --add-architecture goes to the call log.
    "dpkg": 'case "$1" in --print-foreign-architectures) for a in $FAKE_FOREIGN; do echo "$a"; done ;;\n'
    '*) echo "dpkg $*" >>"$FAKE_LOG" ;; esac\n',
    "sudo": 'options=(); while [ "${1#-}" != "${1:-}" ]; do options+=("$1"); shift; done\n'
    'echo "sudo ${options[*]}${options[*]:+ }${1:-}" >>"$FAKE_LOG"\n'
    'case " ${options[*]} " in *" -n "*) ask=no ;; *) ask=yes ;; esac\n'
    'needs_password=yes\n'
    'case "$FAKE_SUDO" in\n'
    'refuses) echo "Sorry, user player may not run sudo." >&2; exit 1 ;;\n'
    'nopasswd) case " ${options[*]} " in *" -v "*) ;; *) needs_password=no ;; esac ;;\n'
    'esac\n'
    'if [ $needs_password = yes ] && [ ! -e "$FAKE_LOG.timestamp" ]; then\n'
    '  [ $ask = yes ] || { echo "sudo: a password is required" >&2; exit 1; }\n'
    '  echo "password asked" >>"$FAKE_LOG"; echo "[sudo] password for player: " >>"$FAKE_TTY"; : >"$FAKE_LOG.timestamp"\n'
    'fi\n'
    '[ $# -gt 0 ] || exit 0\n'
    'exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_TTY="$FAKE_TTY" FAKE_APT_FAILS="$FAKE_APT_FAILS" \\\n'
    '  FAKE_APT_REACHES="$FAKE_APT_REACHES" "$@"\n',
}


class SetupTest(unittest.TestCase):
    def run_setup(self, uid, sudo=None, installed="", apt_fails="", apt_reaches="all", mode="play", foreign=""):
        """Runs setup.sh play with the stand-ins (sudo as FAKE_SUDO says, None: no sudo installed); returns
        (status, what the terminal showed, the apt-get and sudo calls).
        apt-get's own output goes to the setup log, self.setup_log."""
        folder = tempfile.mkdtemp(prefix="korvandel-setup-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        for name, body in FAKES.items():
            if name == "sudo" and sudo is None:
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
        terminal = os.path.join(folder, "terminal")
        env = dict(PATH=folder + ":" + tools, FAKE_UID=str(uid), FAKE_LOG=log, FAKE_INSTALLED=installed,
                   FAKE_SUDO=sudo or "", FAKE_TTY=terminal, FAKE_APT_FAILS=apt_fails, FAKE_APT_REACHES=apt_reaches,
                   KORVANDEL_SETUP_LOG=self.setup_log, FAKE_FOREIGN=foreign)
        with open(terminal, "a") as output:
            result = subprocess.run(["bash", SETUP, mode], env=env, stdout=output, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL)
        with open(log) as calls, open(terminal) as printed:
            return result.returncode, printed.read(), calls.read().splitlines()

    def test_cases(self):
        apt = APT_OPTIONS + " "
        update = "frontend=unset " + apt + "update"
        simulate = "frontend=unset " + apt + "install -s --no-install-recommends " + PLAY_PACKAGES
        install = "frontend=noninteractive " + apt + "install -y -qq --no-install-recommends " + PLAY_PACKAGES
        cases = [
            # (what, uid, sudo, the calls expected)
            ("root", 0, None, [update, simulate, install]),
            ("in group sudo with NOPASSWD: never asked for a password", 1000, "nopasswd",
             ["sudo -n apt-get", update, simulate, "sudo -n env", install]),
            ("sudo with a password: asked once, after what and why", 1000, "password",
             ["sudo -n apt-get", "sudo apt-get", "password asked", update, simulate, "sudo env", install]),
        ]
        for what, uid, sudo, expected in cases:
            with self.subTest(what):
                status, printed, calls = self.run_setup(uid, sudo)
                self.assertEqual(status, 0, printed)
                self.assertEqual(calls, expected)
                if "password asked" in calls:
                    said = printed.index("Installing %d packages, to build and play the game: %s" % (len(PLAY_PACKAGES.split()), PLAY_PACKAGES))
                    asks = printed.index("sudo wants player's password")
                    self.assertLess(said, asks, printed)
                    self.assertLess(asks, printed.index("[sudo] password for player"), printed)

    def test_the_arm64_mode_adds_the_architecture_dpkg_lacks_before_apt_reads_its_lists(self):
        for what, uid, sudo, foreign, first_calls in [
            ("root, arm64 unknown", 0, None, "", ["dpkg --add-architecture arm64"]),
            ("sudo with NOPASSWD, arm64 unknown", 1000, "nopasswd", "i386",
             ["sudo dpkg", "dpkg --add-architecture arm64", "sudo -n apt-get"]),
            ("arm64 known already", 0, None, "i386 arm64", []),
        ]:
            with self.subTest(what):
                status, printed, calls = self.run_setup(uid, sudo, mode="arm64", foreign=foreign)
                self.assertEqual(status, 0, printed)
                self.assertEqual(calls[: len(first_calls)], first_calls)
                added = sum("add-architecture" in call for call in calls)
                self.assertEqual(added, 1 if first_calls else 0)
                self.assertIn("libsdl2-dev:arm64", calls[-1])

    def test_who_cannot_install_is_told_what_root_runs(self):
        for what, sudo, calls_expected, reason in [
            ("no sudo", None, [], "sudo is not installed"),
            ("sudo refuses", "refuses", ["sudo -n apt-get", "sudo apt-get"],
             "sudo did not let player run apt-get (Sorry, user player may not run sudo). An administrator"),
        ]:
            with self.subTest(what):
                status, printed, calls = self.run_setup(1000, sudo)
                self.assertEqual((status, calls), (1, calls_expected), printed)
                self.assertIn("These packages are missing, to build and play the game: " + PLAY_PACKAGES, printed)
                self.assertIn(reason, printed)
                # The commands the script itself runs, fresh package lists first, without recommendations.
                self.assertIn("An administrator installs them by running, as root:\n    apt-get update\n"
                              "    apt-get install --no-install-recommends " + PLAY_PACKAGES + "\nThen", printed)
                self.assertNotIn(".).", printed)
                self.assertNotIn("sudo apt-get install", printed)

    def test_apt_output_goes_to_the_log_and_is_shown_on_failure(self):
        count = len(PLAY_PACKAGES.split())
        for what, apt_fails, status_expected, shown in [
            ("installed", "", 0, "that is %d packages; apt-get's output goes to" % (count + 1)),
            ("install fails", "-y", 1, "apt-get could not install them; the last lines of"),
            ("update fails", "update", 1, "apt-get update failed; the last lines of"),
        ]:
            with self.subTest(what):
                status, printed, _ = self.run_setup(0, apt_fails=apt_fails)
                self.assertEqual(status, status_expected, printed)
                self.assertIn("Installing %d packages, to build and play the game: %s" % (count, PLAY_PACKAGES), printed)
                self.assertIn(shown, printed)
                with open(self.setup_log) as log:
                    self.assertIn("apt-get says:", log.read())
                # apt-get's own lines are in the terminal only when something failed.
                self.assertEqual("apt-get says:" in printed, status != 0)

    def test_without_a_network_it_says_so_before_installing(self):
        for what, reaches, status_expected, calls_expected in [
            ("no source reached", "none", 1, 1),
            ("one source of two reached", "some", 0, 3),
        ]:
            with self.subTest(what):
                status, printed, calls = self.run_setup(0, apt_reaches=reaches)
                self.assertEqual((status, len(calls)), (status_expected, calls_expected), printed)
                self.assertEqual("could not reach the package archive" in printed, status != 0, printed)
                if status:
                    self.assertIn("Temporary failure resolving 'archive.invalid'", printed)
                    self.assertIn("Is this machine on the network?", printed)

    def test_apt_gives_up_soon_without_a_network(self):
        # apt's defaults wait minutes for each source and package; a connect timeout and one retry.
        for option in ["Acquire::Retries=1", "Acquire::http::Timeout=5", "Acquire::https::Timeout=5"]:
            self.assertIn("-o " + option, APT_OPTIONS)

    def test_nothing_missing_installs_nothing(self):
        status, printed, calls = self.run_setup(1000, "password", installed=PLAY_PACKAGES)
        self.assertEqual((status, calls), (0, []), printed)


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv[1])
    PLAY_PACKAGES = play_packages(SETUP)
    APT_OPTIONS = apt_options(SETUP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
