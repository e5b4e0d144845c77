"""scripts/web.sh refuses a port it cannot serve on, with what to do, before it installs or builds anything."""

import os
import socket
import subprocess
import sys
import unittest

WEB = None


class WebPortTest(unittest.TestCase):
    def test_ports_it_cannot_serve_on(self):
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        self.addCleanup(taken.close)
        port = str(taken.getsockname()[1])
        for what, value, status, said in [
            ("taken", port, 1, "port %s on 127.0.0.1 is taken" % port),
            ("not a number", "80; touch x", 2, "must be a port number (1 to 65535), not '80; touch x'"),
            ("out of range", "70000", 2, "must be a port number"),
        ]:
            with self.subTest(what):
                result = subprocess.run(
                    ["bash", WEB], env=dict(os.environ, KORVANDEL_WEB_PORT=value), capture_output=True, text=True,
                    timeout=60,
                )
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(said, result.stderr)
                self.assertNotIn("Installing", result.stdout)


if __name__ == "__main__":
    WEB = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
