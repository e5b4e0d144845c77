// mp3_gapless_fuzz.cpp: the page's reading of the music's frame headers and gapless tags, on any bytes. A
// found stream must have a layout an MPEG layer III stream can have and a pass no shorter than nothing.

#include "mp3_gapless.h"

#include <cstdio>
#include <cstdlib>

// Ends the run with what is impossible; libFuzzer keeps the input that did it.
static void Check(bool holds, const char *what, long long found)
{
    if (!holds)
    {
        fprintf(stderr, "korvandel fuzz: %s: %lld\n", what, found);
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Mp3Gapless info;
    if (!ReadMp3Gapless(data, size, &info))
    {
        return 0;
    }
    const int rate = info.sampleRate;
    Check(rate == 8000 || rate == 11025 || rate == 12000 || rate == 16000 || rate == 22050 || rate == 24000 ||
              rate == 32000 || rate == 44100 || rate == 48000,
          "a sample rate no MPEG stream has", rate);
    Check(info.channels == 1 || info.channels == 2, "channels", info.channels);
    Check(info.samplesPerFrame == (rate >= 32000 ? 1152 : 576), "samples per frame", info.samplesPerFrame);
    Check(info.audioFrames >= 0, "frames", info.audioFrames);
    Check(info.encoderDelay >= 0 && info.encoderDelay < 4096, "encoder delay", info.encoderDelay);
    Check(info.encoderPadding >= 0 && info.encoderPadding < 4096, "encoder padding", info.encoderPadding);
    Check(info.hasLameTag || (info.encoderDelay == 0 && info.encoderPadding == 0), "gap without a LAME tag",
          info.encoderDelay);
    const int64_t samples = Mp3GaplessSamples(&info);
    Check(samples >= 0 && samples <= info.audioFrames * info.samplesPerFrame, "samples of a pass", samples);
    return 0;
}
