// mp3_gapless_test.cpp: the web layer's reading of an MP3's layout and LAME gapless figures, on small
// streams made here frame by frame, and on the game's own music.

#include "mp3_gapless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{

// What a made-up stream holds.
struct StreamLayout
{
    bool mpeg1; // else MPEG-2
    bool mono;
    int frames;     // audio frames, after any tag frame
    bool infoTag;   // a first frame with an "Info" tag
    bool countFlag; // the tag says how many frames there are
    bool lameTag;   // a LAME tag with delay and padding
    int id3Bytes;   // an ID3v2 tag of this many bytes in front (0: none), with a stray 0xFF in it
    int junkBytes;  // bytes of garbage in front of the first frame
};

// A stream being made: room for the largest case.
struct Stream
{
    uint8_t data[64 * 1024];
    size_t size;
};

// Appends one frame's header, and zeros for the rest of it. MPEG-1 layer III at 128 kbit/s and 44.1 kHz
// takes 417 bytes a frame; MPEG-2 at 64 kbit/s and 22.05 kHz, 208. Returns where the frame starts.
size_t PutFrame(Stream *out, const StreamLayout &layout)
{
    const size_t start = out->size;
    const size_t bytes = layout.mpeg1 ? 417 : 208;
    memset(out->data + start, 0, bytes);
    out->data[start] = 0xFF;
    out->data[start + 1] = layout.mpeg1 ? 0xFB : 0xF3;
    out->data[start + 2] = layout.mpeg1 ? 0x90 : 0x80;
    out->data[start + 3] = layout.mono ? 0xC0 : 0x40;
    out->size += bytes;
    return start;
}

// Writes a big-endian 32-bit number.
void PutBig32(uint8_t *at, uint32_t value)
{
    at[0] = (uint8_t)(value >> 24);
    at[1] = (uint8_t)(value >> 16);
    at[2] = (uint8_t)(value >> 8);
    at[3] = (uint8_t)value;
}

// Builds the stream: the optional ID3v2 tag and junk, the optional tag frame, then the audio frames.
void MakeStream(Stream *out, const StreamLayout &layout, int delay, int padding)
{
    out->size = 0;
    if (layout.id3Bytes > 0)
    {
        const int body = layout.id3Bytes - 10;
        const uint8_t header[10] = {'I',
                                    'D',
                                    '3',
                                    4,
                                    0,
                                    0,
                                    (uint8_t)(body >> 21 & 0x7F),
                                    (uint8_t)(body >> 14 & 0x7F),
                                    (uint8_t)(body >> 7 & 0x7F),
                                    (uint8_t)(body & 0x7F)};
        memcpy(out->data, header, 10);
        memset(out->data + 10, 0, (size_t)body);
        out->data[12] = 0xFF;
        out->data[13] = 0xFB; // looks like a frame header, but no frame follows it
        out->size = (size_t)layout.id3Bytes;
    }
    memset(out->data + out->size, 0x55, (size_t)layout.junkBytes);
    out->size += (size_t)layout.junkBytes;
    if (layout.infoTag)
    {
        uint8_t *frame = out->data + PutFrame(out, layout);
        const size_t tag = 4 + (layout.mpeg1 ? (layout.mono ? 17 : 32) : (layout.mono ? 9 : 17));
        memcpy(frame + tag, "Info", 4);
        PutBig32(frame + tag + 4, layout.countFlag ? 0x0F : 0x0E); // seek table, quality, maybe the count
        size_t field = tag + 8;
        if (layout.countFlag)
        {
            PutBig32(frame + field, (uint32_t)layout.frames);
            field += 4;
        }
        field += 4 + 100 + 4; // byte count, seek table, quality
        if (layout.lameTag)
        {
            memcpy(frame + field, "LAME3.100", 9);
            frame[field + 21] = (uint8_t)(delay >> 4);
            frame[field + 22] = (uint8_t)((delay & 0x0F) << 4 | padding >> 8);
            frame[field + 23] = (uint8_t)(padding & 0xFF);
        }
    }
    for (int i = 0; i < layout.frames; ++i)
    {
        PutFrame(out, layout);
    }
}

Stream stream;

struct GaplessCase
{
    const char *name;
    StreamLayout layout;
    int delay;
    int padding;
    int sampleRate;
    int channels;
    int64_t samples; // one pass, delay and padding removed
};

const GaplessCase GAPLESS_CASES[] = {
    {"LAME tag: frames times 1152, less delay and padding",
     {true, false, 100, true, true, true, 0, 0},
     576,
     1000,
     44100,
     2,
     100 * 1152 - 576 - 1000},
    {"the largest delay and padding 12 bits hold",
     {true, false, 10, true, true, true, 0, 0},
     4095,
     4095,
     44100,
     2,
     10 * 1152 - 8190},
    {"an ID3v2 tag in front, with a stray frame sync inside",
     {true, false, 50, true, true, true, 300, 0},
     576,
     576,
     44100,
     2,
     50 * 1152 - 1152},
    {"junk before the first frame",
     {true, false, 20, true, true, true, 0, 7},
     576,
     0,
     44100,
     2,
     20 * 1152 - 576},
    {"mono MPEG-2: 576 samples a frame, a shorter side info",
     {false, true, 40, true, true, true, 0, 0},
     576,
     300,
     22050,
     1,
     40 * 576 - 876},
    {"an Info tag without LAME's: no trimming",
     {true, false, 30, true, true, false, 0, 0},
     0,
     0,
     44100,
     2,
     30 * 1152},
    {"an Info tag without a frame count: the frames are counted",
     {true, true, 12, true, false, true, 0, 0},
     576,
     100,
     44100,
     1,
     12 * 1152 - 676},
    {"no tag at all: every frame counts",
     {true, false, 25, false, false, false, 0, 0},
     0,
     0,
     44100,
     2,
     25 * 1152},
};

} // namespace

// Layout and one pass's length of each made-up stream.
TEST(Mp3GaplessTest, ReadsLayoutAndGaplessLength)
{
    for (const GaplessCase &test : GAPLESS_CASES)
    {
        MakeStream(&stream, test.layout, test.delay, test.padding);
        Mp3Gapless info = {};
        ASSERT_TRUE(ReadMp3Gapless(stream.data, stream.size, &info)) << test.name;
        EXPECT_EQ(info.sampleRate, test.sampleRate) << test.name;
        EXPECT_EQ(info.channels, test.channels) << test.name;
        EXPECT_EQ(info.hasLameTag, test.layout.lameTag) << test.name;
        EXPECT_EQ(Mp3GaplessSamples(&info), test.samples) << test.name;
    }
}

// What holds no layer III frame is refused: nothing, garbage, layer II frames.
TEST(Mp3GaplessTest, RefusesWhatIsNotMp3)
{
    const StreamLayout layout = {true, false, 5, false, false, false, 0, 0};
    const char *names[] = {"empty", "garbage", "layer II"};
    for (int which = 0; which < 3; ++which)
    {
        MakeStream(&stream, layout, 0, 0);
        if (which == 0)
        {
            stream.size = 0;
        }
        for (size_t i = 0; i < stream.size; i += 417)
        {
            stream.data[i + 1] = which == 1 ? 0x55 : 0xFD; // 0xFD: layer II
            stream.data[i] = which == 1 ? 0x55 : 0xFF;
        }
        Mp3Gapless info = {};
        EXPECT_FALSE(ReadMp3Gapless(stream.data, stream.size, &info)) << names[which];
    }
}

// The game's music: LAME's own decoder gives 2419200 samples a channel (2101 frames, 576 + 576 cut).
TEST(Mp3GaplessTest, TheGamesMusic)
{
    FILE *file = fopen(KORVANDEL_ASSETS_DIR "/goodmusic.mp3", "rb");
    ASSERT_NE(file, nullptr);
    stream.size = fread(stream.data, 1, 4096, file);
    fclose(file);
    Mp3Gapless info = {};
    ASSERT_TRUE(ReadMp3Gapless(stream.data, stream.size, &info));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(Mp3GaplessSamples(&info), 2419200);
}
