"""The Windows zip as a player unpacks it, under wine: the game plays from that folder with the DLLs, music
and hs.txt beside it, opens no console, saves a screenshot that is a whole PNG, a recording that is a whole
GIF, and keeps its score there, in a folder whose path has spaces and letters beyond ASCII. Started as
Windows starts a program (wine_mode.py), and told when its window cannot open by a message box.
Run with KORVANDEL_E2E_MODE=wine: test_zip.py UNPACKED/korvandel-vivazod.exe UNPACKED"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import BACKGROUND, PLAYER, TEXT, GameTest, Picture, main  # noqa: E402
from wine_mode import WINE_RUN  # noqa: E402

PROMPT_BOX = (0, 390, 800, 430)
HIGH_SCORE_BOX = (400, 0, 800, 60)
WINDOWS_GUI = 2  # the PE optional header's Subsystem for a program without a console


def pe_subsystem(path):
    with open(path, "rb") as exe:
        data = exe.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe : pe + 4] == b"PE\0\0", "not a PE file"
    return struct.unpack_from("<H", data, pe + 4 + 20 + 68)[0]


class ZipTest(GameTest):
    def setUp(self):
        super().setUp()
        # The unpacked folder is the play folder, exactly as it came out of the zip, where a player keeps
        # games: a path with spaces and letters beyond ASCII, which Windows programs meet in every language.
        self.folder = os.path.join(self.folder, "Spiele", "Ünïcødé ゲーム")
        shutil.copytree(self.assets, self.folder)
        self.binary = os.path.join(self.folder, os.path.basename(self.binary))

    def test_the_game_is_a_windows_gui_program(self):
        self.assertEqual(pe_subsystem(self.binary), WINDOWS_GUI)

    def test_it_plays_in_its_folder_with_the_music_a_screenshot_a_recording_and_the_score(self):
        self.assertEqual(self.read_play_file("hs.txt"), b"0")
        self.start_game(high_score=None, music=False)  # both came with the zip
        self.move_mouse(400, 200)
        self.wait_for(lambda p: p.pixel(400, 200) == PLAYER, 5, "the disc at the cursor")
        self.assertIn("INFO: FILEIO: [goodmusic.mp3] Music file loaded", self.log())

        self.key("F12")
        shot = os.path.join(self.folder, "screenshot000.png")
        self.wait_for(lambda p: os.path.exists(shot) and os.path.getsize(shot) > 0, 5, "the screenshot")
        ppm = subprocess.run(["convert", "png:" + shot, "ppm:-"], capture_output=True, check=True).stdout
        picture = Picture(ppm)
        self.assertEqual((picture.width, picture.height), (800, 800))
        self.assertEqual(picture.pixel(5, 795), BACKGROUND)
        self.assertEqual(picture.pixel(400, 200), PLAYER)

        self.key("ctrl+F12")
        time.sleep(1)
        self.key("ctrl+F12")
        recording = os.path.join(self.folder, "screenrec000.gif")
        self.wait_for(lambda p: "[screenrec000.gif] Recording finished" in self.log(), 10, "the recording's end")
        with open(recording, "rb") as gif:
            data = gif.read()
        self.assertEqual(data[:6], b"GIF89a")
        self.assertEqual(data[-1:], b"\x3b", "the GIF's trailer")
        self.assertEqual(struct.unpack_from("<HH", data, 6), (800, 800))

        # A still player is hit. hs.txt then holds the best the game showed: the next start shows it again.
        self.click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        ended = self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 30, "the end of the game")
        self.assertRegex(self.read_play_file("hs.txt").decode(), r"^[0-9]+$")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if n.startswith("hs.txt")), ["hs.txt"])

        self.start_game(high_score=None, music=False)
        again = self.wait_for(lambda p: p.bounds_of(TEXT, HIGH_SCORE_BOX), 5, "the high score")
        self.assertEqual(again.pixels_of(TEXT, HIGH_SCORE_BOX), ended.pixels_of(TEXT, HIGH_SCORE_BOX))
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def play_until_hit(self):
        """Starts a game and waits for its end: a still player is hit."""
        self.click()
        self.wait_for(lambda p: not p.bounds_of(TEXT, PROMPT_BOX), 5, "the game to start")
        self.wait_for(lambda p: p.bounds_of(TEXT, PROMPT_BOX), 30, "the end of the game")

    def start_elsewhere(self):
        """Starts the game by its full path from another working folder, as the Run box, a shortcut with
        an empty "Start in" or another program does; its log goes there."""
        game_folder = self.folder
        self.folder = tempfile.mkdtemp(prefix="korvandel-elsewhere-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.start_game(high_score=None, music=False)
        self.folder = game_folder
        return self.log_path

    def test_started_from_another_folder_it_plays_in_its_own(self):
        with open(os.path.join(self.folder, "hs.txt"), "w") as out:
            out.write("57")
        before = os.stat(os.path.join(self.folder, "hs.txt")).st_mtime_ns
        elsewhere = os.path.dirname(self.start_elsewhere())
        self.assertIn("INFO: FILEIO: [goodmusic.mp3] Music file loaded", self.log())
        self.play_until_hit()
        self.wait_for(lambda p: os.stat(os.path.join(self.folder, "hs.txt")).st_mtime_ns != before, 5, "the save")
        self.assertGreaterEqual(int(self.read_play_file("hs.txt")), 57, "the best was read from beside the exe")
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(os.listdir(elsewhere), ["game.log"], "nothing of the game's in the working folder")

    def test_in_a_folder_it_cannot_write_it_keeps_the_score_in_local_app_data(self):
        # Program Files, or a folder only an administrator may change: made immutable here, since the
        # tests run as root, whom permission bits do not stop (and wine maps that to "access denied").
        with open(os.path.join(self.folder, "hs.txt"), "w") as out:
            out.write("57")
        if subprocess.run(["chattr", "+i", self.folder], capture_output=True).returncode != 0:
            self.skipTest("chattr +i was refused: no folder that root cannot write")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.folder], capture_output=True)
        listing = sorted(os.listdir(self.folder))
        self.start_elsewhere()
        users = os.path.join(self.wine_prefix, "drive_c", "users")
        data = [os.path.join(users, user, "AppData", "Local", "Korvandel vIvazod") for user in os.listdir(users)]
        data = [folder for folder in data if os.path.isdir(folder)]
        self.assertEqual(len(data), 1, "one %LOCALAPPDATA%\\Korvandel vIvazod")
        score = os.path.join(data[0], "hs.txt")
        with open(score, "rb") as copied:
            self.assertEqual(copied.read(), b"57", "the score beside the exe, brought along")
        self.assertIn("INFO: FILEIO: [goodmusic.mp3] Music file loaded", self.log())
        before = os.stat(score).st_mtime_ns
        self.play_until_hit()
        self.wait_for(lambda p: os.stat(score).st_mtime_ns != before, 5, "the save")
        with open(score, "rb") as saved:
            self.assertGreaterEqual(int(saved.read()), 57)
        self.assertNotIn("WARNING: FILEIO: [hs.txt]", self.log())
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(sorted(os.listdir(self.folder)), listing, "the game's folder as it was")

    def test_the_window_shows_the_games_icon(self):
        # wine hands the window's icon (SDL's window class takes the exe's first) to the X server as
        # _NET_WM_ICON: width, height, then ARGB pixels, for each size.
        self.start_game()
        values = self.window_icon()
        self.assertGreaterEqual(values[:2], [16, 16])
        colours = set(values[2:])
        for name, (r, g, b) in (("the field", BACKGROUND), ("the disc", PLAYER)):
            self.assertIn(0xFF000000 | r << 16 | g << 8 | b, colours, name)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def window_icon(self):
        listing = subprocess.run(
            ["xprop", "-id", self.window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
            env=self.env,
            capture_output=True,
            text=True,
            check=True,
        ).stdout
        self.assertIn("=", listing, "the window has no icon")
        return [int(value) for value in listing.split("=", 1)[1].split(",")]

    def test_a_window_that_cannot_open_is_shown_in_a_message_box(self):
        # SDL reads SDL_VIDEODRIVER on Windows too; one naming no driver is how a window fails to open here.
        self.start_game(env={"SDL_VIDEODRIVER": "nonsense"})
        _, _, width, height = self.window_origin()
        self.assertNotEqual((width, height), (800, 800), "a message box, not the game's window")
        self.save_evidence(self.screenshot(), "windows-message-box.png")
        self.assertIsNone(self.game.poll(), "the game waits for the player to read it")
        self.assertIn('DISPLAY: SDL_VIDEODRIVER="nonsense" asks for a video driver that is not there', self.log())
        self.key("Return")
        self.assertEqual(self.wait_exit(), 1)
        self.assertTrue(self.log().endswith("FATAL: Failed to initialize Graphic Device\n"), self.log())

    def test_the_log_reaches_a_file_as_the_readme_says(self):
        # The README's "korvandel-vivazod.exe > log.txt" in a Command Prompt: cmd starts the GUI program with
        # the file as its standard output.
        self.log_path = os.path.join(self.folder, "log.txt")
        self.game = subprocess.Popen(
            [WINE_RUN, self.wine_prefix, "SDL_AUDIODRIVER=dummy", "cmd", "/c", "korvandel-vivazod.exe > log.txt"],
            cwd=self.folder,
            env=self.env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 20
        while not self.find_window():
            self.assertLess(time.monotonic(), deadline, "no window")
            time.sleep(0.05)
        self.window = self.find_window()
        self.wait_for(lambda p: p.pixel(5, 795) == BACKGROUND, 5, "the waiting screen")
        self.key("Escape")
        deadline = time.monotonic() + 10
        while "INFO: DISPLAY: Window closed" not in self.log():
            self.assertLess(time.monotonic(), deadline, "the log in log.txt:\n" + self.log())
            time.sleep(0.05)
        self.assertIn("INFO: DISPLAY: Window opened: 800 x 800, windows video", self.log())


if __name__ == "__main__":
    main()
