"""Names each test that CTest skipped, with the reason the test gave, from CTest's JUnit files
(ctest --output-junit): CTest itself shows a skipped test's name only, hiding the output that says why.
    python3 scripts/lib/skipped_tests.py JUNIT.xml...
prints one line a skipped test, "NAME (TREE): REASON"."""

import os
import sys
import xml.etree.ElementTree as ElementTree


def reason(output, fallback):
    """GoogleTest's GTEST_SKIP() prints "file:line: Skipped", then its message; other tests say why in
    their last line."""
    lines = [line.strip() for line in (output or "").splitlines() if line.strip()]
    for index, line in enumerate(lines):
        if line.endswith(": Skipped") or line == "Skipped":
            message = []
            for following in lines[index + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                message.append(following)
            if message:
                return " ".join(message)
    unmarked = [line for line in lines if not line.startswith("[")]
    return unmarked[-1] if unmarked else fallback


def main(files):
    for path in files:
        if not os.path.exists(path):
            continue
        tree = os.path.basename(path).rsplit("-", 1)[0]
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            skipped = case.find("skipped")
            if case.get("status") != "notrun" or skipped is None:
                continue
            print("%s (%s): %s" % (case.get("name"), tree,
                                   reason(case.findtext("system-out"), skipped.get("message", "no reason given"))))


if __name__ == "__main__":
    main(sys.argv[1:])
