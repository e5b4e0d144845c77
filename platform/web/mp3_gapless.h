// mp3_gapless.h: the length of an MP3's audio as its encoder meant it, read from the file's first frames.
//
// An MP3 encoder adds silence in front (its delay) and pads the last frame, and LAME writes both figures
// into a tag in the file's first frame. A browser's decoder may or may not remove them, so the web layer
// reads them itself to loop the music without a seam.

#ifndef KORVANDEL_MP3_GAPLESS_H
#define KORVANDEL_MP3_GAPLESS_H

#include <cstddef>
#include <cstdint>

// Decoders of the MP3 reference family start their output this many samples late, on top of the
// encoder's delay.
constexpr int MP3_DECODER_DELAY = 529;

struct Mp3Gapless
{
    int sampleRate;      // samples per second per channel
    int channels;        // 1 or 2
    int64_t audioFrames; // MPEG frames of audio (a LAME or Xing tag frame not counted)
    int samplesPerFrame; // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
    int encoderDelay;    // samples of the encoder's silence at the start (0 without a LAME tag)
    int encoderPadding;  // samples of padding at the end (0 without a LAME tag)
    bool hasLameTag;     // whether delay and padding came from the file
};

// Reads the stream layout and gapless figures of the MP3 in data[0, size), skipping an ID3v2 tag in front.
// Without a tag that counts the frames, the frames are counted by walking their headers. False when no
// valid MPEG audio layer III frame is found.
bool ReadMp3Gapless(const uint8_t *data, size_t size, Mp3Gapless *info);

// The samples per channel of one pass of the music, with delay and padding removed.
int64_t Mp3GaplessSamples(const Mp3Gapless *info);

#endif // KORVANDEL_MP3_GAPLESS_H
