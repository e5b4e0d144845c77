"""The desktop game with a world board named: games played in a real window (Xvfb) go to a real
korvandel-board, which ranks them; a paused game is refused and the log says why; a board that cannot be
reached costs nothing but the ranking. Run as: test_board_client_game.py GAME ASSETS BOARD."""

import json
import os
import re
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "board"))

import board_harness  # noqa: E402
from harness import GameTest, main  # noqa: E402

BOARD_BINARY = None
NAME = "Åda the 2nd & co"  # a name a URL must carry escaped


class BoardClientGameTest(GameTest):
    def start_board(self):
        scratch = board_harness.make_scratch()
        self.addCleanup(board_harness.remove_scratch, scratch)
        server = board_harness.Server(BOARD_BINARY, scratch).start()
        self.addCleanup(server.stop)
        return server

    def wait_for_log(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = re.search(pattern, self.log())
            if found:
                return found
            self.assertIsNone(self.game.poll(), "the game exited early:\n" + self.log())
            time.sleep(0.05)
        self.fail("no log line matching %r in %d s. The game's log:\n%s" % (pattern, seconds, self.log()))

    def play_one_game(self, pause_seconds=0):
        """Clicks to start a game with the cursor still in the middle, where the first hazard hits it;
        pause_seconds stops the whole game (SIGSTOP) just after the click, as a suspended laptop would."""
        self.move_mouse(400, 400)
        time.sleep(0.5)  # the ticket is fetched in the background as the game starts up
        self.click()
        if pause_seconds:
            time.sleep(0.1)
            self.game.send_signal(signal.SIGSTOP)
            time.sleep(pause_seconds)
            self.game.send_signal(signal.SIGCONT)

    def board(self, server):
        client = board_harness.Client(server.port)
        try:
            status, answer = client.json("GET", "/api/board")
        finally:
            client.close()
        self.assertEqual(status, 200)
        return answer["games"]

    def kept_score(self):
        """The score of the game the game itself kept (its best replay's header claims it)."""
        return int(self.read_play_file("hs.txt"))

    def test_games_go_on_the_board_or_the_log_says_why_not(self):
        # (what happens to the game, what the log must say, whether it is on the board)
        cases = [
            ("played through", r"INFO: BOARD: the game of (\d+) points is ranked (\d+) on ", True),
            ("paused 8 s", r"WARNING: BOARD: this game is not ranked: the game took longer than real time "
                           r"\([^)]*\): a paused, slowed or hidden game is not ranked", False),
        ]
        for what, expected, ranked in cases:
            with self.subTest(what):
                server = self.start_board()
                url = "http://127.0.0.1:%d" % server.port
                self.start_game(high_score="0", env={"KORVANDEL_BOARD": url, "KORVANDEL_NAME": NAME})
                self.wait_for_log(r"INFO: BOARD: games are sent to " + re.escape(url), 10)
                self.play_one_game(pause_seconds=8 if what.startswith("paused") else 0)
                found = self.wait_for_log(expected, 60)
                games = self.board(server)
                if ranked:
                    self.assertEqual(len(games), 1, games)
                    self.assertEqual(games[0]["name"], NAME)
                    self.assertEqual(games[0]["score"], int(found.group(1)))
                    self.assertEqual(games[0]["score"], self.kept_score())
                    self.assertEqual(found.group(2), "1")
                else:
                    self.assertEqual(games, [])
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0)
                self.stop_game()

    def test_a_board_that_cannot_be_reached_costs_only_the_ranking(self):
        port = board_harness.free_port()  # nothing listens there
        self.start_game(high_score="0", env={"KORVANDEL_BOARD": "http://127.0.0.1:%d/" % port,
                                             "KORVANDEL_NAME": NAME})
        self.wait_for_log(r"WARNING: BOARD: no ticket from the board, so the next game is not ranked: "
                          r"http://127.0.0.1:%d cannot be reached" % port, 20)
        self.play_one_game()
        self.wait_for_log(r"WARNING: BOARD: no ticket had come from the board when this game started", 20)
        # The game goes on as ever: it ends, its replay and best score are kept.
        deadline = time.monotonic() + 60
        while self.read_play_file("replays/best.rep") is None and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertIsNotNone(self.read_play_file("replays/best.rep"))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertNotIn("ranked ", self.log())

    def test_without_the_settings_nothing_is_sent(self):
        server = self.start_board()
        # KORVANDEL_BOARD alone (no name): the game says it sends nothing; neither set: not a word.
        for env, said in [({"KORVANDEL_BOARD": "http://127.0.0.1:%d" % server.port},
                           "WARNING: BOARD: KORVANDEL_BOARD is set but KORVANDEL_NAME is not"),
                          ({}, None)]:
            with self.subTest(env=env):
                self.start_game(high_score="0", env=env)
                self.play_one_game()
                deadline = time.monotonic() + 60
                while self.read_play_file("replays/best.rep") is None and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.key("Escape")
                self.assertEqual(self.wait_exit(), 0)
                if said:
                    self.assertIn(said, self.log())
                else:
                    self.assertNotIn("BOARD", self.log())
                self.assertEqual(self.board(server), [])
                self.stop_game()


if __name__ == "__main__":
    BOARD_BINARY = os.path.abspath(sys.argv.pop(3))
    main()
