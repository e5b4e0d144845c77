"""korvandel-board as players reach it: over HTTP on 127.0.0.1, against SQLite or a PostgreSQL of the
test's own. Refusals, a burst from one address, and kill -9 of the server (or a crash-restart of
PostgreSQL) under load, after which every game answered 201 is there, and no ticket's game twice.

usage: test_board_server.py KORVANDEL_BOARD BOARD_MAKE_REPLAY sqlite|postgresql"""

import os
import socket
import sqlite3
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

import board_harness as harness

SERVER, MAKER, STORE = sys.argv[1:4]
SLACK_SECONDS = 5  # the board's stated slack (docs/board.md)
LOAD_CLIENTS = 8
LOAD_SECONDS = 3  # of load before the fault, and each client stops after at most LOAD_GAMES
LOAD_GAMES = 5000


class BoardServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = harness.make_scratch()
        cls.postgres = None
        if STORE == "postgresql":
            cls.postgres = harness.Postgres(cls.scratch)
            cls.postgres.start()
            cls.database = cls.postgres.url
        else:
            cls.database = os.path.join(cls.scratch, "board.sqlite")
        # Unlimited rates for the tests that send many games from 127.0.0.1; the burst test has its own server.
        cls.server = harness.Server(SERVER, cls.scratch, cls.database,
                                    ["--ticket-rate", "0", "--game-rate", "0"]).start()

    @classmethod
    def tearDownClass(cls):
        status = cls.server.stop()
        if cls.postgres:
            cls.postgres.stop()
        harness.remove_scratch(cls.scratch)
        assert status == 0, "korvandel-board ended with status %r on SIGTERM" % status

    def setUp(self):
        self.client = harness.Client(self.server.port)

    def tearDown(self):
        self.client.close()

    def played(self, client=None, extra=0.0, start=True):
        client = client or self.client
        ticket, seed = client.ticket()
        if start:
            self.assertEqual(client.start(ticket), 200)
        return ticket, harness.make_replay(MAKER, seed, ticket, extra)

    def sql(self, query):
        """Rows of a query run on the database itself, each a tuple of text."""
        if self.postgres:
            return [tuple(line.split("|")) for line in self.postgres.psql(query).splitlines()]
        with sqlite3.connect(self.database) as db:
            return [tuple(str(v) for v in row) for row in db.execute(query)]

    def test_a_game_goes_on_the_board_with_its_replay(self):
        ticket, (replay, frames, score) = self.played()
        status, answer = self.client.submit(replay, "Ann <b>")
        self.assertEqual(status, 201, answer)
        self.assertEqual(answer["score"], int(score))
        self.assertGreaterEqual(answer["rank"], 1)
        status, top = self.client.json("GET", "/api/board?limit=1000")
        self.assertEqual(status, 200)
        mine = [g for g in top["games"] if g["id"] == answer["id"]]
        self.assertEqual(len(mine), 1, top)
        self.assertEqual((mine[0]["name"], mine[0]["score"], mine[0]["rank"]), ("Ann <b>", int(score), answer["rank"]))
        self.assertEqual(self.client.request("GET", mine[0]["replay"]), (200, replay))
        status, page = self.client.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn(b"Ann &lt;b&gt;", page)
        self.assertNotIn(b"Ann <b>", page)

    def test_refusals(self):
        cases = []
        _, (forged, _, _) = self.played(extra=50)
        cases.append(("a forged score", forged, 422))
        _, (replay, _, _) = self.played()
        self.assertEqual(self.client.submit(replay, "first")[0], 201)
        cases.append(("a reused ticket", replay, 409))
        cases.append(("an unknown ticket", harness.make_replay(MAKER, 1, "NotOneOfTheBoards")[0], 404))
        ticket, seed = self.client.ticket()
        cases.append(("another seed", harness.make_replay(MAKER, (seed + 1) % 2**32, ticket)[0], 422))
        cases.append(("not a replay", b"\x89PNG\r\n\x1a\n", 400))
        for what, body, status in cases:
            with self.subTest(what):
                got, answer = self.client.submit(body, "Mallory")
                self.assertEqual(got, status, answer)
                self.assertIsInstance(answer["error"], str)
                self.assertNotIn("\n", answer["error"])

    def test_a_slowed_game_is_not_ranked(self):
        ticket, (replay, frames, _) = self.played()
        self.client.close()  # the server closes a connection idle for 5 s
        time.sleep(frames / 240 + SLACK_SECONDS + 1)
        status, answer = self.client.submit(replay, "Slow")
        self.assertEqual(status, 403, answer)
        self.assertIn("longer than real time", answer["error"])

    def test_a_body_over_one_mebibyte_is_refused_before_it_is_read(self):
        # Only the headers and a few bytes of a body announced as 64 MiB: the answer comes without the rest.
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=20) as raw:
            raw.sendall(b"POST /api/games?name=Big HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108864\r\n"
                        b"Content-Type: application/octet-stream\r\n\r\n" + b"x" * 1000)
            answer = b""
            while b"}" not in answer:
                got = raw.recv(4096)
                if not got:
                    break
                answer += got
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer)
        self.assertIn(b"at most 1 MiB", answer)
        # Sent whole, in chunks with no length announced.
        chunks = (b"%x\r\n" % 65536 + b"y" * 65536 + b"\r\n") * 17 + b"0\r\n\r\n"
        status, data = self.client.request("POST", "/api/games?name=Big", chunks, {"Transfer-Encoding": "chunked"})
        self.assertEqual(status, 413, data)

    def test_hostile_names_are_refused_or_shown_as_given(self):
        cases = [
            ("", 400), ("x" * 25, 400), ("Ann\nBob", 400), ("Ann\x00", 400), ("\u202eevil", 400),
            ("a\u200bb", 400), ("\u3164", 400), (" Ann", 400), ("<img src=x onerror=alert(1)>"[:24], 201),
            ("Zoe\u0308", 201), ("'; DROP TABLE games; --", 201),
        ]
        for name, status in cases:
            with self.subTest(name=name):
                _, (replay, _, _) = self.played()
                got, answer = self.client.submit(replay, name)
                self.assertEqual(got, status, answer)
        status, top = self.client.json("GET", "/api/board?limit=1000")
        names = {g["name"] for g in top["games"]}
        self.assertIn("Zo\u00eb", names, "composed (NFC)")
        self.assertIn("'; DROP TABLE games; --", names)
        self.assertNotIn(b"<img", self.client.request("GET", "/")[1])

    def test_a_burst_from_one_address_is_refused(self):
        server = harness.Server(SERVER, self.scratch, self.database).start()  # the default rates
        try:
            client = harness.Client(server.port)
            statuses = [client.request("POST", "/api/tickets")[0] for _ in range(40)]
            self.assertEqual(statuses.count(201), 10, statuses)  # the burst docs/board.md states
            self.assertEqual(statuses.count(429), 30, statuses)
            games = [client.submit(b"x", "Burst")[0] for _ in range(20)]
            self.assertEqual(games.count(429), 14, games)
            client.close()
        finally:
            self.assertEqual(server.stop(), 0)

    def test_a_database_it_cannot_reach_is_said_at_start(self):
        nowhere = os.path.join(self.scratch, "no-such-socket-folder")
        where = ("postgresql:///board?host=%s" % urllib.parse.quote(nowhere, safe="") if STORE == "postgresql"
                 else os.path.join(nowhere, "board.sqlite"))
        result = subprocess.run([SERVER, "--listen", "127.0.0.1:%d" % harness.free_port(), "--database", where],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result)
        self.assertRegex(result.stderr, r"^korvandel-board: cannot (connect to PostgreSQL|open the SQLite database)")
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)

    def test_the_game_page_is_served_beside_the_board(self):
        page = os.path.join(self.scratch, "page")
        os.makedirs(page, exist_ok=True)
        with open(os.path.join(page, "index.html"), "w") as index:
            index.write("<!DOCTYPE html><title>the game</title>")
        server = harness.Server(SERVER, self.scratch, self.database, ["--page", page]).start()
        try:
            client = harness.Client(server.port)
            self.assertEqual(client.request("GET", "/"), (200, b"<!DOCTYPE html><title>the game</title>"))
            status, board = client.request("GET", "/board")
            self.assertEqual(status, 200)
            self.assertIn(b"the board", board)
            self.assertEqual(client.json("GET", "/api/board?limit=1")[0], 200)
            self.assertEqual(client.request("GET", "/../board.sqlite")[0], 404)
            client.close()
        finally:
            self.assertEqual(server.stop(), 0)

    def load(self, port, stop, answered, errors):
        """One client's games until `stop` or LOAD_GAMES; each 201 recorded as (id, ticket, name)."""
        client = harness.Client(port, timeout=10)
        for n in range(LOAD_GAMES):
            if stop.is_set():
                break
            try:
                ticket, seed = client.ticket()
                client.start(ticket)
                replay = harness.make_replay(MAKER, seed, ticket)[0]
                name = "load-%d-%d" % (threading.get_ident() % 10000, n)
                status, answer = client.submit(replay, name)
                if status == 201:
                    answered.append((answer["id"], ticket, name))
                elif status not in (409, 503):
                    errors.append((status, answer))
            except Exception:  # the server killed, or the database restarting
                time.sleep(0.05)
        client.close()

    def run_load(self, fault, port_of):
        stop = threading.Event()
        answered, errors = [], []
        threads = [threading.Thread(target=self.load, args=(port_of(), stop, answered, errors))
                   for _ in range(LOAD_CLIENTS)]
        for t in threads:
            t.start()
        time.sleep(LOAD_SECONDS)
        before = len(answered)
        fault()
        time.sleep(LOAD_SECONDS)
        stop.set()
        for t in threads:
            t.join(timeout=120)
        self.assertEqual(errors, [])
        return answered, before

    def check_nothing_lost(self, answered):
        stored = {int(i): (t, n) for i, t, n in self.sql("SELECT id, ticket, name FROM games")}
        lost = [a for a in answered if stored.get(a[0]) != (a[1], a[2])]
        self.assertEqual(lost, [], "games answered 201 but not stored as answered")
        twice = self.sql("SELECT ticket FROM games GROUP BY ticket HAVING COUNT(*) > 1")
        self.assertEqual(twice, [])
        self.assertEqual(len({a[0] for a in answered}), len(answered), "an id answered twice")

    def test_kill_9_under_load_loses_no_answered_game(self):
        server = harness.Server(SERVER, self.scratch, self.database, ["--ticket-rate", "0", "--game-rate", "0"])
        server.start()
        servers = [server]

        def kill_and_restart():
            servers[0].kill()
            servers[0] = harness.Server(SERVER, self.scratch, self.database,
                                        ["--ticket-rate", "0", "--game-rate", "0"])
            servers[0].port = server.port
            servers[0].start()

        try:
            answered, before = self.run_load(kill_and_restart, lambda: server.port)
        finally:
            self.assertEqual(servers[0].stop(), 0)
        print("kill -9 under load (%s): %d games answered 201 before the kill, %d in all; all stored once"
              % (STORE, before, len(answered)), file=sys.stderr)
        self.assertGreater(before, 0)
        self.assertGreater(len(answered), before, "the restarted server took games again")
        self.check_nothing_lost(answered)

    def test_postgresql_restart_under_load_loses_no_answered_game(self):
        if not self.postgres:
            self.skipTest("PostgreSQL only")
        answered, before = self.run_load(self.postgres.restart, lambda: self.server.port)
        print("PostgreSQL crash-restart under load: %d games answered 201 before it, %d in all; all stored once"
              % (before, len(answered)), file=sys.stderr)
        self.assertGreater(before, 0)
        self.assertGreater(len(answered), before, "the server reconnected")
        self.check_nothing_lost(answered)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
