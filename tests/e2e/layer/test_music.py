"""Our layer's music through SDL's disk audio driver: the game writes real, non-silent audio and keeps
playing past the end of the track, because the stream loops. The track is the game's own, cut to its first
seconds, so that the end comes soon."""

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
        length = self.short_track()
        output = os.path.join(self.folder, "audio.raw")
        self.start_game(music=False, env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": output})
        time.sleep(length + 4)
        self.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assertNotIn("WARNING", self.log())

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


if __name__ == "__main__":
    main()
