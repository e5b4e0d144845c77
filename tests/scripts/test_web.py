"""scripts/web.sh refuses a port it cannot serve on, with what to do, before it installs or builds anything;
takes again at once a port its own server just left; and its server gives the page's files their types."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.request

WEB = None


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class WebScriptTest(unittest.TestCase):
    def setUp(self):
        # web.sh in a stand-in tree whose setup.sh only says it was reached, so a port that passes the
        # check goes no further than that.
        self.tree = tempfile.mkdtemp(prefix="korvandel-web-")
        self.addCleanup(shutil.rmtree, self.tree)
        os.mkdir(os.path.join(self.tree, "scripts"))
        shutil.copy(WEB, os.path.join(self.tree, "scripts", "web.sh"))
        stub = os.path.join(self.tree, "scripts", "setup.sh")
        with open(stub, "w") as script:
            script.write("#!/bin/sh\necho setup reached\nexit 3\n")
        os.chmod(stub, 0o755)

    def run_web(self, port, path=None):
        env = dict(os.environ, KORVANDEL_WEB_PORT=str(port))
        if path:
            env["PATH"] = path
        return subprocess.run(
            ["bash", os.path.join(self.tree, "scripts", "web.sh")],
            env=env, capture_output=True, text=True, timeout=60,
        )

    def system_without_python(self):
        """A PATH with only what a fresh system has before web.sh installs anything: no python3."""
        tools = os.path.join(self.tree, "tools")
        os.mkdir(tools)
        for tool in ("bash", "sh", "dirname"):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        return tools

    def serve(self, port, folder):
        server = subprocess.Popen(
            [sys.executable, "-u", os.path.join(os.path.dirname(WEB), "lib", "web_server.py"), str(port), folder],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
        )
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        self.assertIn("port %d" % port, server.stdout.readline())
        return server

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
                result = self.run_web(value)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(said, result.stderr)
                self.assertNotIn("setup reached", result.stdout)

    def test_the_port_is_checked_before_python_is_installed(self):
        # A fresh system has no python3 until setup.sh installs it; a free port is free there too, and a
        # taken one taken.
        tools = self.system_without_python()
        free = self.run_web(free_port(), path=tools)
        self.assertEqual(free.returncode, 3, free.stderr)
        self.assertIn("setup reached", free.stdout)
        self.assertEqual(free.stderr, "")
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        self.addCleanup(taken.close)
        result = self.run_web(taken.getsockname()[1], path=tools)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("is taken", result.stderr)

    def test_the_port_its_server_just_left(self):
        folder = tempfile.mkdtemp(prefix="korvandel-page-")
        self.addCleanup(shutil.rmtree, folder)
        port = free_port()
        server = self.serve(port, folder)
        urllib.request.urlopen("http://127.0.0.1:%d/" % port).read()  # leaves a connection in TIME_WAIT
        server.terminate()
        server.wait()
        result = self.run_web(port)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("setup reached", result.stdout)
        self.serve(port, folder)  # and the server itself binds there again

    def test_types_of_the_page_files(self):
        folder = tempfile.mkdtemp(prefix="korvandel-page-")
        self.addCleanup(shutil.rmtree, folder)
        files = {
            "manifest.webmanifest": "application/manifest+json",
            "service-worker.js": "text/javascript",
            "korvandel.wasm": "application/wasm",
            "index.html": "text/html",
        }
        for name in files:
            with open(os.path.join(folder, name), "w") as page_file:
                page_file.write("x")
        port = free_port()
        self.serve(port, folder)
        for name, expected in files.items():
            with self.subTest(name):
                with urllib.request.urlopen("http://127.0.0.1:%d/%s" % (port, name)) as response:
                    self.assertEqual(response.headers.get_content_type(), expected)


if __name__ == "__main__":
    WEB = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
