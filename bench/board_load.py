#!/usr/bin/env python3
"""The world board's server under load, with SQLite and with PostgreSQL (a cluster of the benchmark's own,
as the tests make it): wrk on GET /api/board and on POST /api/games (each a fresh ticket's real game),
requests a second and p99, and the top 10 of a large board with its query plan (an index, never a scan).
Prints figures; asserts nothing about time.

usage: board_load.py BUILD [--smoke | --full]
  BUILD    a build folder with board/korvandel-board and tests/board/board_make_replay
  --smoke  a short run (a few seconds a store); --full a board of a million games (minutes)"""

import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "board"))
import board_harness as harness  # noqa: E402


def wrk(url, seconds, connections, threads, script=None, script_args=()):
    command = ["wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % seconds, "--latency", url]
    if script:
        command[1:1] = ["-s", script]
        command += ["--"] + list(script_args)
    out = subprocess.run(command, capture_output=True, text=True, timeout=seconds + 60).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    p99_ms = float(p99.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[p99.group(2)]
    statuses = dict((int(s), int(n)) for s, n in re.findall(r"status (\d+): (\d+)", out))
    taken = re.search(r"taken per second: ([\d.]+)", out)
    statuses["taken/s"] = float(taken.group(1)) if taken else 0.0
    return rate, p99_ms, statuses


def fsyncs_per_second(folder, count=30):
    """This disk's rate of small synced writes, against which a durable commit's cost reads."""
    path = os.path.join(folder, "fsync-probe")
    with open(path, "wb") as probe:
        start = time.monotonic()
        for _ in range(count):
            probe.write(b"x" * 512)
            probe.flush()
            os.fsync(probe.fileno())
        elapsed = time.monotonic() - start
    os.unlink(path)
    return count / elapsed


def seed_games(store, database, postgres, count):
    """`count` games straight into the table (the GET benchmark needs rows, not checked games)."""
    if postgres:
        postgres.psql("INSERT INTO games (ticket, name, score, frames, played_ms, replay) "
                      "SELECT 'seeded' || g, 'player ' || g, floor(random() * 5000), 240, 1800000000000, "
                      "'\\x00'::bytea FROM generate_series(1, %d) AS g" % count)
        postgres.psql("DELETE FROM score_bands; INSERT INTO score_bands (band, shard, games) "
                      "SELECT floor(score)::bigint, 0, COUNT(*) FROM games GROUP BY 1")
        postgres.psql("VACUUM ANALYZE games")  # what autovacuum does for a table that grew
        return
    import sqlite3
    with sqlite3.connect(database) as db:
        db.execute("PRAGMA synchronous=OFF")
        db.executemany("INSERT INTO games (ticket, name, score, frames, played_ms, replay) VALUES (?, ?, ?, 240, "
                       "1800000000000, x'00')",
                       (("seeded%d" % g, "player %d" % g, float((g * 7919) % 5000)) for g in range(count)))
        db.execute("DELETE FROM score_bands")
        db.execute("INSERT INTO score_bands (band, shard, games) SELECT CAST(score AS INTEGER), 0, COUNT(*) "
                   "FROM games GROUP BY 1")
        db.execute("ANALYZE")


def top_ten_plan_and_time(database, postgres):
    query = "SELECT id, name, score, frames, played_ms FROM games ORDER BY score DESC, id LIMIT 10"
    # As the server counts a new game's rank: the bands above, then the game's own band.
    median_rank = ("SELECT 1 + (SELECT COALESCE(SUM(games), 0) FROM score_bands WHERE band > 2500) + "
                   "(SELECT COUNT(*) FROM games WHERE score > 2500.5 AND score < 2501)")
    if postgres:
        plan = postgres.psql("EXPLAIN ANALYZE " + query)
        uses_index = "Index Scan using games_by_rank" in plan
        took = re.search(r"Execution Time: ([\d.]+) ms", plan).group(1)
        rank_plan = postgres.psql("EXPLAIN ANALYZE " + median_rank)
        rank_took = re.search(r"Execution Time: ([\d.]+) ms", rank_plan).group(1)
        first = [line.strip() for line in plan.splitlines()[:2]]
        return uses_index, float(took), float(rank_took), " / ".join(first)
    import sqlite3
    with sqlite3.connect(database) as db:
        plan = " / ".join(row[-1] for row in db.execute("EXPLAIN QUERY PLAN " + query))
        uses_index = "USING INDEX games_by_rank" in plan and "TEMP B-TREE" not in plan
        runs = 200
        start = time.perf_counter()
        for _ in range(runs):
            db.execute(query).fetchall()
        took = (time.perf_counter() - start) * 1000 / runs
        start = time.perf_counter()
        db.execute(median_rank).fetchall()
        rank_took = (time.perf_counter() - start) * 1000
        return uses_index, took, rank_took, plan


def prepare_submissions(port, maker, folder, count):
    """`count` fresh tickets and a real game for each, as files N.replay, each game's start noted last (so
    real time counts from just before the load); tickets and notices sent by 16 clients at once."""
    tickets = [None] * count

    def run(work):
        def share(first):
            client = harness.Client(port)
            for n in range(first, count, 16):
                work(client, n)
            client.close()

        workers = [threading.Thread(target=share, args=(i,)) for i in range(16)]
        start = time.monotonic()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        return count / (time.monotonic() - start)

    def issue(client, n):
        tickets[n] = client.ticket()

    issued_per_second = run(issue)
    os.makedirs(folder, exist_ok=True)
    lines = "".join("%d %s\n" % (seed, ticket) for ticket, seed in tickets)
    subprocess.run([maker, "--batch", folder], input=lines.encode(), check=True, timeout=600)
    run(lambda client, n: client.start(tickets[n][0]))
    return issued_per_second


def bench_store(store, build, mode, scratch):
    server_binary = os.path.join(build, "board", "korvandel-board")
    maker = os.path.join(build, "tests", "board", "board_make_replay")
    postgres = None
    if store == "postgresql":
        postgres = harness.Postgres(scratch)
        postgres.start()
        database = postgres.url
    else:
        database = os.path.join(scratch, "board.sqlite")
    server = harness.Server(server_binary, scratch, database,
                            ["--ticket-rate", "0", "--game-rate", "0", "--threads", "64"]).start()
    seconds = 1 if mode == "smoke" else 5
    try:
        rows = {"smoke": 1000, "normal": 10000, "full": 1000000}[mode]
        start = time.monotonic()
        seed_games(store, database, postgres, rows)
        print("board_load %s: %d games on the board (seeded in %.1f s)" % (store, rows, time.monotonic() - start))
        url = "http://127.0.0.1:%d" % server.port
        wrk(url + "/api/board?limit=10", 1, 64, 4)  # a warm-up: the server's threads and the page cache
        for connections in (16, 64):
            rate, p99, _ = wrk(url + "/api/board?limit=10", seconds, connections, 4)
            print("board_load %s: GET /api/board?limit=10: %.0f requests/s, p99 %.2f ms (wrk, 4 threads, "
                  "%d connections)" % (store, rate, p99, connections))
        uses_index, took, rank_took, plan = top_ten_plan_and_time(database, postgres)
        print("board_load %s: top 10 of %d games: %.3f ms in the database, %s (plan: %s)"
              % (store, rows, took, "by the index, no scan" if uses_index else "NOT BY THE INDEX", plan))
        print("board_load %s: a middling new game's rank among %d games: %.2f ms (bands above, a count within)"
              % (store, rows, rank_took))

        count = 150 if mode == "smoke" else 4000
        folder = os.path.join(scratch, "submissions-" + store)
        issued = prepare_submissions(server.port, maker, folder, count)
        print("board_load %s: tickets issued: %.0f a second (16 clients; each one durable commit)" % (store, issued))
        rate, p99, statuses = wrk(url + "/api/games", 2, 16, 4, os.path.join(HERE, "board_submit.lua"),
                                  (folder, str(count), "4"))
        taken_rate = statuses.pop("taken/s")
        accepted = statuses.get(201, 0)
        print("board_load %s: POST /api/games: %d games taken (201), %.0f a second from the first to the last; "
              "wrk: %.0f requests/s, p99 %.1f ms%s; answers %s"
              % (store, accepted, taken_rate, rate, p99,
                 " (all prepared games used: the 409s after them are cheap and fill the rest)"
                 if accepted >= count * 0.95 else "", dict(sorted(statuses.items()))))
    finally:
        server.stop()
        if postgres:
            postgres.stop()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    mode = {"--smoke": "smoke", "--full": "full"}.get(sys.argv[2] if len(sys.argv) > 2 else "", "normal")
    print("board_load: %d cores; this disk syncs %.0f small writes a second" % (os.cpu_count(),
                                                                               fsyncs_per_second("/tmp")))
    for store in ("sqlite", "postgresql"):
        scratch = harness.make_scratch()
        try:
            bench_store(store, build, mode, scratch)
        finally:
            harness.remove_scratch(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
