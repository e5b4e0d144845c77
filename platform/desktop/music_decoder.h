// music_decoder.h: MP3 files as endless, gapless, interleaved 16-bit stereo PCM at 44100 Hz.
//
// One "pass" is the whole file decoded once with the encoder's delay and padding removed (the gapless
// information LAME writes), so looping passes back to back reproduces the composed audio with no gap. A
// file whose data breaks off partway ends its pass where decoding stopped: looping then repeats what did
// decode. So does a long stretch that yields no audio (zeros after the music, a file overwritten while it
// plays): the decoder reads at most MUSIC_STRETCH_BYTES of it, so no call spends more than a few
// milliseconds there, however long the stretch.

#ifndef KORVANDEL_MUSIC_DECODER_H
#define KORVANDEL_MUSIC_DECODER_H

#include "backend.h"

#include <cstdint>
#include <cstdio>

typedef struct mpg123_handle_struct mpg123_handle;

constexpr int MUSIC_SAMPLE_RATE = 44100;
constexpr int MUSIC_CHANNELS = 2;
// The most the decoder reads past the last audio it decoded before it counts the pass as ended: a search
// for the next frame goes a byte at a time (about 27 ns each), so this costs under 2 ms; and at 192 kbit/s
// it is almost 3 s of damaged music that is still skipped.
constexpr int64_t MUSIC_STRETCH_BYTES = 64 << 10;

// The handle reads through this record, so an open decoder stays where it was opened.
struct MusicDecoder
{
    mpg123_handle *handle;   // NULL when closed
    FILE *file;              // what the handle reads from, the decoder's own
    int64_t stretchLeft;     // bytes it may still read before audio must come out again
    unsigned int frameCount; // length of one pass the file's header declares (0 if unknown)
    int64_t passFrames;      // frames delivered so far in the current pass
    int64_t passes;          // passes completed since opening or rewinding
};

// Opens an MP3 file; false (and a closed decoder) if it is missing, not a regular file, empty or yields no
// audio within MUSIC_STRETCH_BYTES after its tag (however long the file, that is soon known). Reads only
// the file's start: its length comes from the header LAME and most encoders write. When it fails,
// `refusal` says why.
bool OpenMusicDecoder(MusicDecoder *decoder, const char *fileName, MusicRefusal *refusal);

// Closes the decoder; a closed decoder may be closed again.
void CloseMusicDecoder(MusicDecoder *decoder);

// Goes back to the start of the first pass.
void RewindMusicDecoder(MusicDecoder *decoder);

// Writes up to `frames` frames (2 samples each) to `out`. Looping, a pass's end continues with the next
// pass's start within the same call, so it returns `frames` unless the file stopped decoding at all; not
// looping, it stops at the end of the pass (returning fewer, then 0 until rewound).
int ReadMusicFrames(MusicDecoder *decoder, int16_t *out, int frames, bool loop);

#endif // KORVANDEL_MUSIC_DECODER_H
