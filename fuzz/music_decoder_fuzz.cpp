// music_decoder_fuzz.cpp: goodmusic.mp3 holding anything at all, through the desktop's decoder: opening,
// looping reads, a rewind and a read to the end of the pass, closing twice. libmpg123 itself is Debian's
// build, not instrumented: the sanitizers see the game's side of it and the memory libmpg123 asks for.

#include "fuzz_folder.h"
#include "music_decoder.h"

#include <cstdio>
#include <cstdlib>

static const char MUSIC_FILE[] = "goodmusic.mp3";
static const int READ_FRAMES = 2048;    // about what the audio callback asks for at a time
static const int READS_TO_THE_END = 64; // more than a pass of the largest input takes

static int16_t pcm[READ_FRAMES * MUSIC_CHANNELS];

// Reads once and checks that the decoder gave no more than was asked.
static int Read(MusicDecoder *decoder, bool loop)
{
    const int got = ReadMusicFrames(decoder, pcm, READ_FRAMES, loop);
    if (got < 0 || got > READ_FRAMES)
    {
        fprintf(stderr, "korvandel fuzz: %d frames read where %d were asked\n", got, READ_FRAMES);
        abort();
    }
    return got;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnterFuzzFolder();
    WriteFuzzFile(MUSIC_FILE, data, size);
    MusicDecoder decoder;
    MusicRefusal refusal = {};
    if (OpenMusicDecoder(&decoder, MUSIC_FILE, &refusal))
    {
        for (int i = 0; i < 3; i++)
        {
            Read(&decoder, true);
        }
        RewindMusicDecoder(&decoder);
        for (int i = 0; i < READS_TO_THE_END && Read(&decoder, false) > 0; i++)
        {
        }
        CloseMusicDecoder(&decoder);
    }
    CloseMusicDecoder(&decoder);
    ClearFuzzFolder(MUSIC_FILE);
    LeaveFuzzFolder();
    return 0;
}
