"""appstreamcli as the package tests run it, on AppStream 0.16 (Debian 12) and 1.0 (Debian 13) alike.

Run as a program, it is `appstreamcli ARGUMENTS...` with that allowance; imported, `version()` and `run()`."""

import re
import subprocess
import sys

# AppStream 1.0 warns of a missing home page. The game has none yet, and its metadata names no address that
# does not exist, so that one finding is counted as pedantic, not as a warning; 0.16 has no such finding (and
# refuses to hear of its tag).
NO_HOME_PAGE_YET = ["--override=url-homepage-missing=pedantic"]


def version():
    """The installed AppStream's version, as a tuple of numbers."""
    said = subprocess.run(["appstreamcli", "--version"], capture_output=True, text=True, check=True).stdout
    return tuple(int(part) for part in re.search(r"(\d+)\.(\d+)(?:\.(\d+))?", said).groups(default="0"))


def run(command, *arguments):
    """appstreamcli's `command` (validate, validate-tree) on `arguments`, its output captured."""
    allowance = NO_HOME_PAGE_YET if version() >= (1, 0) else []
    return subprocess.run(["appstreamcli", command, *allowance, *arguments], capture_output=True, text=True)


if __name__ == "__main__":
    result = run(*sys.argv[1:])
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    sys.exit(result.returncode)
