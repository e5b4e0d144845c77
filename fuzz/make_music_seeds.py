"""Makes the fuzz targets' seed corpus of music in OUT: a few whole frames cut from the start, the middle
and the end of the game's own music, and, with lame, a fifth of a second of a tone encoded in other
layouts. Usage: make_music_seeds.py GOODMUSIC OUT [LAME]"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

FRAMES = 6  # frames in each cut: past the first frame's gapless tag, and short enough to fuzz fast

# kbit/s by bitrate index for MPEG-1 and for MPEG-2 and 2.5, layer III; sample rates of MPEG-1.
BITRATES = ([0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
            [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160])
RATES = [44100, 48000, 32000]


def frame_length(header):
    """The length of the layer III frame whose 4 header bytes these are, or None."""
    if header[0] != 0xFF or header[1] & 0xE0 != 0xE0:
        return None
    version, layer = header[1] >> 3 & 3, header[1] >> 1 & 3
    bitrate, rate = header[2] >> 4, header[2] >> 2 & 3
    if version == 1 or layer != 1 or bitrate in (0, 15) or rate == 3:
        return None
    mpeg1 = version == 3
    hz = RATES[rate] // (1 if mpeg1 else 2 if version == 2 else 4)
    return (144 if mpeg1 else 72) * BITRATES[0 if mpeg1 else 1][bitrate] * 1000 // hz + (header[2] >> 1 & 1)


def frame_starts(music):
    """The offsets of the frames, walked from the first header that another follows."""
    offset = next(at for at in range(len(music) - 4)
                  if frame_length(music[at:at + 4]) and frame_length(music[at + frame_length(music[at:at + 4]):][:4]))
    starts = []
    while offset + 4 <= len(music) and frame_length(music[offset:offset + 4]):
        starts.append(offset)
        offset += frame_length(music[offset:offset + 4])
    return starts + [offset]


def tone_wav(path, rate, channels):
    """A fifth of a second of 440 Hz."""
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        samples = (int(8000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(rate // 5))
        out.writeframes(b"".join(struct.pack("<h", s) * channels for s in samples))


def main():
    goodmusic, out = sys.argv[1], sys.argv[2]
    lame = sys.argv[3] if len(sys.argv) > 3 else ""
    os.makedirs(out, exist_ok=True)
    with open(goodmusic, "rb") as source:
        music = source.read()
    starts = frame_starts(music)
    middle = len(starts) // 2
    cuts = {"goodmusic-start": (0, starts[FRAMES]), "goodmusic-middle": (starts[middle], starts[middle + FRAMES]),
            "goodmusic-end": (starts[-1 - FRAMES], len(music))}
    for name, (begin, end) in cuts.items():
        with open(os.path.join(out, name + ".mp3"), "wb") as seed:
            seed.write(music[begin:end])
    # (name, sample rate, channels, lame's options)
    tones = [("mono-22050-crc", 22050, 1, ["-p", "-b", "32"]), ("stereo-8000-vbr", 8000, 2, ["-V", "5"]),
             ("stereo-32000-no-tag", 32000, 2, ["-t", "-b", "64"]), ("mono-48000-abr", 48000, 1, ["--abr", "96"])]
    if lame:
        with tempfile.TemporaryDirectory() as scratch:
            for name, rate, channels, options in tones:
                wav = os.path.join(scratch, name + ".wav")
                tone_wav(wav, rate, channels)
                subprocess.run([lame, "--quiet", "--resample", str(rate / 1000), *options, wav,
                                os.path.join(out, name + ".mp3")], check=True)


if __name__ == "__main__":
    main()
