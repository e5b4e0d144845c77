"""The board's server and a PostgreSQL of its own for the board's tests and benchmarks.

A PostgreSQL cluster is made in a scratch folder with Debian's initdb and pg_ctl, listening only on a unix
socket in that folder (no TCP port at all); run as root, the cluster runs as the unprivileged user nobody,
as PostgreSQL requires. The system's own cluster is never touched."""

import glob
import http.client
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.parse

SCRATCH_PREFIX = "korvandel-board-test-"


def make_scratch():
    return tempfile.mkdtemp(prefix=SCRATCH_PREFIX)


def remove_scratch(folder):
    """Removes a folder made by make_scratch, and nothing else."""
    if os.path.basename(folder).startswith(SCRATCH_PREFIX) and os.path.dirname(folder) == tempfile.gettempdir():
        shutil.rmtree(folder, ignore_errors=True)


def postgres_bin():
    """The newest installed PostgreSQL's programs, or None."""
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"), key=lambda p: int(p.split("/")[4]))
    return os.path.dirname(found[-1]) if found else None


class Postgres:
    """A throwaway cluster: start(), url, psql(), restart(), stop()."""

    def __init__(self, scratch):
        self.bin = postgres_bin()
        if self.bin is None:
            raise RuntimeError("PostgreSQL is not installed (Debian's postgresql package)")
        self.folder = os.path.join(scratch, "postgres")
        os.mkdir(self.folder, 0o700)
        self.data = os.path.join(self.folder, "data")
        self.log = os.path.join(self.folder, "log")
        self.as_user = []
        if os.geteuid() == 0:
            os.chown(self.folder, 65534, 65534)  # nobody: PostgreSQL will not run as root
            os.chmod(scratch, 0o755)
            self.as_user = ["runuser", "-u", "nobody", "--"]
        self.url = "postgresql:///board?host=%s&user=board" % urllib.parse.quote(self.folder, safe="")

    def _run(self, *command, check=True):
        return subprocess.run(self.as_user + list(command), check=check, capture_output=True, text=True,
                              timeout=120)

    def start(self):
        self._run(os.path.join(self.bin, "initdb"), "-D", self.data, "-U", "board", "--auth=trust", "-E", "UTF8",
                  "--no-instructions")
        self._pg_ctl("start")
        self._run(os.path.join(self.bin, "createdb"), "-h", self.folder, "-U", "board", "board")

    def _pg_ctl(self, action, *extra):
        options = "-k %s -c listen_addresses='' -c unix_socket_permissions=0777" % self.folder
        self._run(os.path.join(self.bin, "pg_ctl"), action, "-D", self.data, "-l", self.log, "-w", "-t", "60",
                  "-o", options, *extra)

    def restart(self, mode="immediate"):
        """Stops the cluster as a crash would (immediate: no checkpoint) and starts it again."""
        self._pg_ctl("restart", "-m", mode)

    def stop(self):
        self._run(os.path.join(self.bin, "pg_ctl"), "stop", "-D", self.data, "-m", "immediate", "-w", check=False)

    def psql(self, sql):
        result = self._run(os.path.join(self.bin, "psql"), "-h", self.folder, "-U", "board", "-d", "board",
                           "-At", "-v", "ON_ERROR_STOP=1", "-c", sql)
        return result.stdout


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """korvandel-board in its own working folder on 127.0.0.1."""

    def __init__(self, binary, folder, database="board.sqlite", extra=()):
        self.binary = binary
        self.folder = folder
        self.database = database
        self.extra = list(extra)
        self.port = free_port()
        self.process = None

    def start(self):
        command = [self.binary, "--listen", "127.0.0.1:%d" % self.port, "--database", self.database] + self.extra
        self.log = open(os.path.join(self.folder, "server-%d.log" % self.port), "ab")
        self.process = subprocess.Popen(command, cwd=self.folder, stdout=subprocess.PIPE, stderr=self.log)
        line = self.process.stdout.readline().decode()
        if "serving" not in line:
            raise RuntimeError("korvandel-board did not start: %r (see %s)" % (line, self.log.name))
        return self

    def kill(self):
        """kill -9: no chance to finish anything."""
        self.process.kill()
        self.process.wait(timeout=30)

    def stop(self):
        """SIGTERM, as a service manager stops it; its exit status (0 when it stopped cleanly)."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.process.stdout.close()
            self.log.close()
            return self.process.returncode
        return None


class Client:
    """HTTP to one server, one connection kept open."""

    def __init__(self, port, timeout=30):
        self.port = port
        self.timeout = timeout
        self.connection = None

    def request(self, method, path, body=None, headers=None):
        """(status, bytes); raises OSError or http.client errors where the server is gone."""
        if self.connection is None:
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
        headers = dict(headers or {})
        if body is None and method == "POST":
            body = b""
        try:
            self.connection.request(method, path, body=body, headers=headers)
            response = self.connection.getresponse()
            data = response.read()
        except Exception:
            self.connection.close()
            self.connection = None
            raise
        if response.getheader("Connection", "").lower() == "close":
            self.connection.close()
            self.connection = None
        return response.status, data

    def json(self, method, path, body=None):
        status, data = self.request(method, path, body)
        return status, json.loads(data) if data else None

    def ticket(self):
        status, answer = self.json("POST", "/api/tickets")
        if status != 201:
            raise AssertionError("no ticket: %d %r" % (status, answer))
        return answer["ticket"], answer["seed"]

    def start(self, ticket):
        return self.json("POST", "/api/tickets/%s/start" % ticket)[0]

    def submit(self, replay, name):
        return self.json("POST", "/api/games?" + urllib.parse.urlencode({"name": name}), replay)

    def close(self):
        if self.connection:
            self.connection.close()
            self.connection = None


def make_replay(maker, seed, ticket, extra=0.0, dodging_frames=240):
    """(bytes, frames, score) of a game the tests' bot plays under the ticket's seed."""
    result = subprocess.run([maker, str(seed), ticket, str(extra), str(dodging_frames)], capture_output=True,
                            check=True, timeout=60)
    frames, score = result.stderr.split()
    return result.stdout, int(frames), float(score)
