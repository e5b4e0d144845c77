"""The Wayland session's own safety, with no sway: it removes only the user it made, checked by name and
uid, and never one it did not make."""

import os
import pwd
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

import harness_wayland  # noqa: E402
from harness_wayland import USER_PREFIX, SwaySession  # noqa: E402

OURS = USER_PREFIX + "0123abcd"


def entry(name, uid):
    return pwd.struct_passwd((name, "x", uid, uid, "", "/nonexistent", "/usr/sbin/nologin"))


class RemoveUserTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (the user the session made, what the system has under that name, userdel runs, refused)
            ((OURS, 990), entry(OURS, 990), True, False),
            ((OURS, 990), entry(OURS, 991), False, True),  # the name now belongs to someone else
            (("root", 0), entry("root", 0), False, True),  # never a name without our prefix
            ((OURS, 990), None, False, False),  # already gone
            (None, entry(OURS, 990), False, False),  # the session made none (not run as root)
        ]
        for made, found, removed, refused in cases:
            with self.subTest(made=made, found=found):
                session = SwaySession.__new__(SwaySession)  # no sway: only the user part
                session.user = made
                lookup = mock.Mock(side_effect=KeyError) if found is None else mock.Mock(return_value=found)
                with mock.patch.object(harness_wayland.pwd, "getpwnam", lookup), mock.patch.object(
                    harness_wayland.subprocess, "run"
                ) as run:
                    if refused:
                        with self.assertRaisesRegex(RuntimeError, "refusing to remove user"):
                            session._remove_user()
                    else:
                        session._remove_user()
                calls = [c.args[0] for c in run.call_args_list]
                self.assertEqual(calls, [["userdel", made[0]]] if removed else [])
                self.assertIsNone(session.user)  # asked once only, whatever the answer


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
