"""scripts/lib/web-test-packages.sh, with the real npm, against registries on 127.0.0.1: one where nothing
listens, and one behind a certificate of a proxy's own. It must say what is wrong within seconds, and what
to do, rather than after npm's minute of retries."""

import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SCRIPT = None
WEB_TESTS = None  # tests/web, whose package.json and package-lock.json are installed
SAID_WITHIN = 15  # seconds a newcomer waits to hear what is wrong


class WebTestPackagesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="korvandel-npm-")
        self.addCleanup(shutil.rmtree, self.work)
        self.folder = os.path.join(self.work, "web")
        os.mkdir(self.folder)
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(WEB_TESTS, name), self.folder)

    def install(self, registry, **extra):
        """Runs the script with an empty npm cache of its own and npm's registry at REGISTRY; returns
        (status, what it printed, seconds taken)."""
        # npm's own settings files as a new user has them: none (this machine's name a certificate file).
        settings = {}
        for which in ("globalconfig", "userconfig"):
            settings["npm_config_" + which] = os.path.join(self.work, which)
            open(settings["npm_config_" + which], "w").close()
        env = dict(os.environ, npm_config_registry=registry, npm_config_cache=os.path.join(self.work, "cache"),
                   **settings)
        env.pop("NODE_EXTRA_CA_CERTS", None)
        env.update(extra)
        began = time.monotonic()
        result = subprocess.run(["bash", SCRIPT, self.folder], env=env, capture_output=True, text=True,
                                timeout=120)
        return result.returncode, result.stdout + result.stderr, time.monotonic() - began

    def test_a_registry_nobody_answers_is_said_at_once(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()  # nothing listens there now
        status, printed, seconds = self.install("http://127.0.0.1:%d/" % port)
        self.assertEqual(status, 1, printed)
        self.assertLess(seconds, SAID_WITHIN, printed)
        self.assertIn("npm could not reach its registry (http://127.0.0.1:%d/)" % port, printed)
        self.assertIn("run this again with the network", printed)
        self.assertNotIn("NODE_EXTRA_CA_CERTS", printed)

    def test_a_registry_that_never_answers_is_said_within_seconds(self):
        # As on a network that drops what is sent: the connection is taken, nothing comes back.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(64)
        self.addCleanup(silent.close)
        status, printed, seconds = self.install("http://127.0.0.1:%d/" % silent.getsockname()[1])
        self.assertEqual(status, 1, printed)
        self.assertLess(seconds, SAID_WITHIN, printed)
        self.assertIn("npm could not reach its registry", printed)

    def test_a_proxy_certificate_is_named_with_what_to_do(self):
        # A certificate authority of a "proxy's" own and a server certificate it signed, sent as a chain.
        authority, chain, key = self.certificates()
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen()
        self.addCleanup(server.close)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(chain, key)
        stop = threading.Event()

        def answer():
            # Completes the handshakes npm attempts, then closes; npm refuses the chain either way.
            server.settimeout(0.2)
            while not stop.is_set():
                try:
                    connection, _ = server.accept()
                except OSError:
                    continue
                try:
                    with context.wrap_socket(connection, server_side=True) as tls:
                        tls.settimeout(1)
                        tls.recv(1)
                except (OSError, ssl.SSLError):
                    pass

        thread = threading.Thread(target=answer, daemon=True)
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(stop.set)
        registry = "https://127.0.0.1:%d/" % server.getsockname()[1]
        status, printed, seconds = self.install(registry)
        self.assertEqual(status, 1, printed)
        self.assertLess(seconds, SAID_WITHIN, printed)
        self.assertIn("SELF_SIGNED_CERT_IN_CHAIN", printed)
        self.assertIn("NODE_EXTRA_CA_CERTS=/path/to/proxy-certificate.pem scripts/test.sh", printed)
        # Given the proxy's certificate, npm trusts it: what fails then is no longer the certificate.
        status, printed, _ = self.install(registry, NODE_EXTRA_CA_CERTS=authority)
        self.assertEqual(status, 1, printed)
        self.assertNotIn("SELF_SIGNED_CERT_IN_CHAIN", printed)

    def certificates(self):
        """Writes a certificate authority, a certificate for 127.0.0.1 it signed, and that one's key;
        returns (the authority's file, the chain's file, the key's file)."""
        names = {name: os.path.join(self.work, name) for name in
                 ("ca.pem", "ca.key", "server.key", "server.csr", "server.pem", "chain.pem", "san.cnf")}
        with open(names["san.cnf"], "w") as config:
            config.write("subjectAltName=IP:127.0.0.1\n")
        for command in [
            ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", names["ca.key"], "-out", names["ca.pem"],
             "-days", "1", "-subj", "/CN=Korvandel test proxy"],
            ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", names["server.key"], "-out", names["server.csr"],
             "-subj", "/CN=127.0.0.1"],
            ["x509", "-req", "-in", names["server.csr"], "-CA", names["ca.pem"], "-CAkey", names["ca.key"],
             "-CAcreateserial", "-out", names["server.pem"], "-days", "1", "-extfile", names["san.cnf"]],
        ]:
            subprocess.run(["openssl"] + command, check=True, capture_output=True)
        with open(names["chain.pem"], "w") as chain:
            for part in ("server.pem", "ca.pem"):
                with open(names[part]) as certificate:
                    chain.write(certificate.read())
        return names["ca.pem"], names["chain.pem"], names["server.key"]

    def test_installed_packages_need_no_npm(self):
        modules = os.path.join(self.folder, "node_modules")
        os.mkdir(modules)
        digest = subprocess.check_output(["sha256sum", os.path.join(self.folder, "package-lock.json")],
                                         text=True).split()[0]
        with open(os.path.join(modules, ".korvandel-package-lock.sha256"), "w") as stamp:
            stamp.write(digest + "\n")
        status, printed, _ = self.install("http://127.0.0.1:9/", PATH="/nonexistent:" + os.environ["PATH"],
                                          npm_config_offline="true")
        self.assertEqual((status, printed), (0, ""))


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv[1])
    WEB_TESTS = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
