"""Our layer's music through SDL's disk audio driver: the game writes real, non-silent audio and keeps
playing past the end of the track, because the stream loops, also where a long stretch of zeros follows the
music (a preallocated or partly downloaded file). The track is the game's own, cut to its first seconds, so
that the end comes soon."""

import array
import math
import os
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import GameTest, main  # noqa: E402

BYTES_PER_SECOND = 44100 * 2 * 2  # the device's 16-bit stereo at 44.1 kHz
TRACK_SECONDS = 4  # of the game's music, played in place of the whole track
# What follows the music in goodmusic.mp3: nothing, or zeros (a hole in the file, taking no disk space).
# Searching 256 MB of zeros for music used to hold the game's thread for about 6 s, at load and at each loop.
AFTER_THE_MUSIC = [("nothing", 0), ("256 MB of zeros", 256 << 20)]
GAP_LIMIT_SECONDS = 1.0  # the longest digital silence allowed: a starved device plays it (before: about 6 s)
ESCAPE_LIMIT_SECONDS = 3  # generous: the game ends within a few frames of Escape


def longest_silence(samples):
    """The longest run of stereo frames that are exactly zero, in frames."""
    longest = run = 0
    for i in range(0, len(samples) - 1, 2):
        run = run + 1 if samples[i] == 0 and samples[i + 1] == 0 else 0
        longest = max(longest, run)
    return longest


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


class MusicTest(GameTest):
    def short_track(self):
        """Writes the first TRACK_SECONDS of the game's music as goodmusic.mp3 into the play folder and
        returns its length in seconds, as decoded."""
        decoded = os.path.join(self.folder, "decoded.wav")
        subprocess.run(
            ["lame", "--quiet", "--decode", os.path.join(self.assets, "goodmusic.mp3"), decoded], check=True
        )
        cut = os.path.join(self.folder, "cut.wav")
        with wave.open(decoded) as track, wave.open(cut, "wb") as out:
            out.setparams(track.getparams())
            out.writeframes(track.readframes(TRACK_SECONDS * track.getframerate()))
        music = os.path.join(self.folder, "goodmusic.mp3")
        subprocess.run(["lame", "--quiet", cut, music], check=True)
        subprocess.run(["lame", "--quiet", "--decode", music, decoded], check=True)
        with wave.open(decoded) as track:
            return track.getnframes() / track.getframerate()

    def test_the_music_plays_and_loops_past_the_end_of_the_track(self):
        for name, extra in AFTER_THE_MUSIC:
            with self.subTest(after_the_music=name):
                self.stop_game()  # the previous case's, should it have failed
                length = self.short_track()
                with open(os.path.join(self.folder, "goodmusic.mp3"), "r+b") as music:
                    music.truncate(os.fstat(music.fileno()).st_size + extra)
                output = os.path.join(self.folder, "audio.raw")
                self.start_game(music=False, env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": output})
                time.sleep(length + 4)
                self.key("Escape")
                escaped = time.monotonic()
                self.assertEqual(self.wait_exit(), 0)
                self.assertLess(time.monotonic() - escaped, ESCAPE_LIMIT_SECONDS, "Escape waited for the music")
                self.assertNotIn("WARNING", self.log())
                self.assert_music_looped(output, length)

    def assert_music_looped(self, output, length):
        """The audio written to output is the music, sounding at its start and again after its end, with no
        gap: the game fed the device all along."""
        with open(output, "rb") as raw:
            data = raw.read()
        self.assertGreater(len(data), (length + 1) * BYTES_PER_SECOND, "audio stopped before the loop")
        samples = array.array("h", data[: len(data) // 2 * 2])
        if sys.byteorder == "big":
            samples.byteswap()
        second = 44100 * 2
        start_loudness = rms(samples[second : 3 * second])
        after_the_loop = int((length + 0.5) * 44100) * 2
        loop_loudness = rms(samples[after_the_loop : after_the_loop + 2 * second])
        self.assertGreater(start_loudness, 500, "the music is silent")
        self.assertGreater(loop_loudness, 500, "silent after the end of the track")
        # From half a second in (the device starts before the music) to where Escape was pressed.
        gap = longest_silence(samples[second // 2 : int((length + 3) * 44100) * 2]) / 44100
        self.assertLess(gap, GAP_LIMIT_SECONDS, "the music stopped for %.2f s: the game did not feed it" % gap)


if __name__ == "__main__":
    main()
