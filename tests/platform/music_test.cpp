// music_test.cpp: bad music files give the warning and an empty stream; good ones decode gaplessly and
// loop without a seam.
//
// The MP3 fixtures are made here: a WAV of a continuous sine whose length is a whole number of periods
// (so the signal itself joins smoothly end to start) is encoded with lame, which records its encoder
// delay and padding for gapless decoding.

#include "music_decoder.h"
#include "test_support.h"

#include "raylib.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr double PI = 3.14159265358979323846;

// A 16-bit PCM WAV of `frames` frames of a sine of `hz` (and, when stereo, one of twice that on the right).
// Both start from 0, as a signal that begins at full level is a step to the encoder, which it smears.
std::string SineWav(int rate, int channels, int frames, double hz)
{
    std::string wav;
    auto put32 = [&wav](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            wav += (char)(v >> (8 * i) & 0xFF);
        }
    };
    auto put16 = [&wav](uint32_t v)
    {
        wav += (char)(v & 0xFF);
        wav += (char)(v >> 8 & 0xFF);
    };
    const uint32_t dataBytes = (uint32_t)(frames * channels * 2);
    wav += "RIFF";
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16((uint32_t)channels);
    put32((uint32_t)rate);
    put32((uint32_t)(rate * channels * 2));
    put16((uint32_t)(channels * 2));
    put16(16);
    wav += "data";
    put32(dataBytes);
    for (int i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * PI * hz * i / rate;
        put16((uint32_t)(uint16_t)(int16_t)std::lround(12000.0 * std::sin(phase)));
        if (channels == 2)
        {
            put16((uint32_t)(uint16_t)(int16_t)std::lround(8000.0 * std::sin(2.0 * phase)));
        }
    }
    return wav;
}

#ifdef KORVANDEL_LAME
// Encodes the WAV at `wavPath` to `mp3Path` with lame; true on success.
bool Encode(const std::string &wavPath, const std::string &mp3Path, const char *options)
{
    const std::string command =
        std::string(KORVANDEL_LAME) + " --quiet " + options + " '" + wavPath + "' '" + mp3Path + "'";
    return std::system(command.c_str()) == 0;
}
#endif

// The fixtures, made once for the whole suite.
struct Fixtures
{
    std::string dir;
    std::string sine;      // 44100 Hz stereo, SINE_FRAMES frames
    std::string monoLow;   // 22050 Hz mono, LOW_FRAMES frames
    std::string cutShort;  // the sine's first few bytes: not even one whole MPEG frame
    std::string cutHalf;   // the sine's first half: decodes partway, then the data ends
    std::string empty;     // no bytes
    std::string garbage;   // text, no MPEG sync anywhere
    std::string missing;   // does not exist
    std::string directory; // not a file
};

constexpr int SINE_FRAMES = 44100 * 2; // 2 s = 882 periods of 441 Hz; not a multiple of 1152
constexpr int LOW_FRAMES = 22050;      // 1 s

Fixtures fixtures;

class MusicTest : public testing::Test
{
  protected:
    // Writes the fixture files.
    static void SetUpTestSuite()
    {
        fixtures.dir = MakeTempDir();
        const std::string d = fixtures.dir + "/";
        fixtures.sine = d + "sine.mp3";
        fixtures.monoLow = d + "mono22050.mp3";
        fixtures.cutShort = d + "cut_short.mp3";
        fixtures.cutHalf = d + "cut_half.mp3";
        fixtures.empty = d + "empty.mp3";
        fixtures.garbage = d + "garbage.mp3";
        fixtures.missing = d + "missing.mp3";
        fixtures.directory = d + "folder.mp3";
        WriteFile(fixtures.empty, "");
        std::string text;
        while (text.size() < 20000)
        {
            text += "this is not an mp3 file, only words. ";
        }
        WriteFile(fixtures.garbage, text);
        mkdir(fixtures.directory.c_str(), 0755);
#ifdef KORVANDEL_LAME
        WriteFile(d + "sine.wav", SineWav(44100, 2, SINE_FRAMES, 441.0));
        WriteFile(d + "mono.wav", SineWav(22050, 1, LOW_FRAMES, 441.0));
        Encode(d + "sine.wav", fixtures.sine, "-b 192");
        Encode(d + "mono.wav", fixtures.monoLow, "-b 64 -m m");
        const std::string mp3 = ReadFile(fixtures.sine);
        WriteFile(fixtures.cutShort, mp3.substr(0, 100));
        WriteFile(fixtures.cutHalf, mp3.substr(0, mp3.size() / 2));
#endif
    }
    // Removes them.
    static void TearDownTestSuite()
    {
        std::system(("rm -rf '" + fixtures.dir + "'").c_str());
    }
    // Skips tests that need encoded fixtures when lame is not installed.
    void SetUp() override
    {
        if (ReadFile(fixtures.sine).empty())
        {
            GTEST_SKIP() << "lame is needed to make the MP3 fixtures";
        }
    }
};

// Decodes one whole pass (not looping) of the file.
std::vector<int16_t> DecodeOnePass(const std::string &file)
{
    std::vector<int16_t> pcm;
    MusicDecoder decoder;
    if (!OpenMusicDecoder(&decoder, file.c_str()))
    {
        return pcm;
    }
    int16_t chunk[1000 * MUSIC_CHANNELS];
    int got = 0;
    while ((got = ReadMusicFrames(&decoder, chunk, 1000, false)) > 0)
    {
        pcm.insert(pcm.end(), chunk, chunk + got * MUSIC_CHANNELS);
    }
    CloseMusicDecoder(&decoder);
    return pcm;
}

// Decodes `frames` frames looping, in uneven chunks so seams fall inside and between reads.
std::vector<int16_t> DecodeLooping(const std::string &file, int frames, int64_t *passes)
{
    std::vector<int16_t> pcm((size_t)frames * MUSIC_CHANNELS);
    MusicDecoder decoder;
    if (!OpenMusicDecoder(&decoder, file.c_str()))
    {
        return {};
    }
    int done = 0;
    for (int step = 0; done < frames; ++step)
    {
        const int want = std::min(frames - done, 333 + (step % 5) * 977);
        const int got = ReadMusicFrames(&decoder, pcm.data() + (size_t)done * MUSIC_CHANNELS, want, true);
        EXPECT_EQ(got, want);
        if (got != want)
        {
            break;
        }
        done += got;
    }
    *passes = decoder.passes;
    CloseMusicDecoder(&decoder);
    return pcm;
}

// The largest jump between neighbouring samples of one channel in [from, to).
int LargestStep(const std::vector<int16_t> &pcm, int channel, size_t from, size_t to)
{
    int largest = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        largest = std::max(largest, std::abs(pcm[i * 2 + channel] - pcm[(i - 1) * 2 + channel]));
    }
    return largest;
}

// The longest run of frames that are near silence in both channels.
int LongestQuietRun(const std::vector<int16_t> &pcm)
{
    int longest = 0;
    int run = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
    {
        run = std::abs(pcm[i]) < 200 && std::abs(pcm[i + 1]) < 200 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// Every kind of unusable file: the warning line, and an empty stream that every music call accepts.
TEST_F(MusicTest, BadFilesGiveTheWarningAndAnEmptyStream)
{
    InitAudioDevice();
    for (const std::string *file :
         {&fixtures.missing, &fixtures.empty, &fixtures.garbage, &fixtures.cutShort, &fixtures.directory})
    {
        SCOPED_TRACE(*file);
        StdoutCapture capture = BeginStdoutCapture();
        Music music = LoadMusicStream(file->c_str());
        const std::string log = EndStdoutCapture(capture);
        EXPECT_EQ(log, "WARNING: FILEIO: [" + *file + "] Music file could not be opened\n");
        EXPECT_EQ(music.stream.buffer, nullptr);
        EXPECT_EQ(music.ctxData, nullptr);
        EXPECT_EQ(music.frameCount, 0u);
        EXPECT_EQ(music.ctxType, 0);
        PlayMusicStream(music);
        UpdateMusicStream(music);
        UnloadMusicStream(music);
    }
    CloseAudioDevice();
}

// One pass decodes to exactly the source's length: the encoder's delay and padding are removed.
TEST_F(MusicTest, OnePassIsExactlyTheSourceLength)
{
    MusicDecoder decoder;
    ASSERT_TRUE(OpenMusicDecoder(&decoder, fixtures.sine.c_str()));
    EXPECT_EQ(decoder.frameCount, (unsigned)SINE_FRAMES);
    CloseMusicDecoder(&decoder);
    const std::vector<int16_t> pcm = DecodeOnePass(fixtures.sine);
    EXPECT_EQ(pcm.size(), (size_t)SINE_FRAMES * MUSIC_CHANNELS);
    // It starts where the sine starts, not in silence: a quarter period in, the left is at its peak.
    EXPECT_NEAR(pcm[25 * 2], 12000, 1500);
    EXPECT_LT(LongestQuietRun(pcm), 3);
}

// Looping runs pass into pass with no silence and no jump larger than the sine's own steps.
TEST_F(MusicTest, LoopingIsSeamless)
{
    int64_t passes = 0;
    const int frames = SINE_FRAMES * 3 + 12345;
    const std::vector<int16_t> pcm = DecodeLooping(fixtures.sine, frames, &passes);
    ASSERT_EQ(pcm.size(), (size_t)frames * MUSIC_CHANNELS);
    EXPECT_EQ(passes, 3);
    EXPECT_LT(LongestQuietRun(pcm), 3);
    for (int channel = 0; channel < MUSIC_CHANNELS; ++channel)
    {
        // The signal's own steps, away from the seams, set the bar (2 pi 441 / 44100 * 12000 ~ 754 on the
        // left, 2 pi 882 / 44100 * 8000 ~ 1005 on the right).
        const int inner = LargestStep(pcm, channel, SINE_FRAMES / 4, SINE_FRAMES * 3 / 4);
        EXPECT_GT(inner, 600);
        for (int seam = 1; seam <= 3; ++seam)
        {
            const size_t at = (size_t)seam * SINE_FRAMES;
            EXPECT_LE(LargestStep(pcm, channel, at - 4, at + 4), inner * 3 / 2)
                << "channel " << channel << ", seam " << seam;
        }
    }
    // Each pass repeats the first exactly.
    const std::vector<int16_t> once = DecodeOnePass(fixtures.sine);
    for (int pass = 1; pass < 3; ++pass)
    {
        EXPECT_TRUE(std::equal(once.begin(), once.end(), pcm.begin() + (ptrdiff_t)pass * SINE_FRAMES * 2))
            << "pass " << pass;
    }
}

// Rewinding starts the first pass again.
TEST_F(MusicTest, RewindStartsOver)
{
    MusicDecoder decoder;
    ASSERT_TRUE(OpenMusicDecoder(&decoder, fixtures.sine.c_str()));
    std::vector<int16_t> first(2000 * MUSIC_CHANNELS);
    std::vector<int16_t> again(2000 * MUSIC_CHANNELS);
    std::vector<int16_t> skip(70000 * MUSIC_CHANNELS);
    ReadMusicFrames(&decoder, first.data(), 2000, true);
    ReadMusicFrames(&decoder, skip.data(), 70000, true);
    RewindMusicDecoder(&decoder);
    ReadMusicFrames(&decoder, again.data(), 2000, true);
    EXPECT_EQ(first, again);
    CloseMusicDecoder(&decoder);
}

// A rate and channel count other than the device's come out as 44100 Hz stereo, same duration.
TEST_F(MusicTest, OtherFormatsAreConvertedToTheDeviceFormat)
{
    const std::vector<int16_t> pcm = DecodeOnePass(fixtures.monoLow);
    const double frames = (double)pcm.size() / MUSIC_CHANNELS;
    EXPECT_NEAR(frames, LOW_FRAMES * 2, 4);
    bool identicalChannels = true;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
    {
        identicalChannels &= pcm[i] == pcm[i + 1];
    }
    EXPECT_TRUE(identicalChannels);
}

// A file whose data breaks off halfway plays what decoded, then loops that.
TEST_F(MusicTest, BrokenOffFileLoopsWhatDecoded)
{
    const std::vector<int16_t> once = DecodeOnePass(fixtures.cutHalf);
    const int passFrames = (int)(once.size() / MUSIC_CHANNELS);
    EXPECT_GT(passFrames, SINE_FRAMES / 3);
    EXPECT_LT(passFrames, SINE_FRAMES * 2 / 3);
    int64_t passes = 0;
    const std::vector<int16_t> looped = DecodeLooping(fixtures.cutHalf, passFrames * 3, &passes);
    ASSERT_EQ(looped.size(), (size_t)passFrames * 3 * MUSIC_CHANNELS);
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), looped.begin() + (ptrdiff_t)passFrames * 2));
}

// Through the device: a good file loads looping with its length, plays, updates and unloads.
TEST_F(MusicTest, GoodFileStreamsToTheDevice)
{
    InitAudioDevice();
    Music music = LoadMusicStream(fixtures.sine.c_str());
    ASSERT_NE(music.stream.buffer, nullptr);
    EXPECT_EQ(music.frameCount, (unsigned)SINE_FRAMES);
    EXPECT_TRUE(music.looping);
    EXPECT_EQ(music.ctxType, 1);
    EXPECT_EQ(music.stream.sampleRate, 44100u);
    EXPECT_EQ(music.stream.sampleSize, 16u);
    EXPECT_EQ(music.stream.channels, 2u);
    Music other = LoadMusicStream(fixtures.monoLow.c_str());
    PlayMusicStream(music);
    for (int i = 0; i < 50; ++i)
    {
        UpdateMusicStream(music);
        UpdateMusicStream(other); // not playing: ignored
        usleep(2000);
    }
    PlayMusicStream(other); // stops the first
    UpdateMusicStream(other);
    UnloadMusicStream(music);
    UpdateMusicStream(other);
    CloseAudioDevice();
    UpdateMusicStream(other); // no device: ignored
    UnloadMusicStream(other);
}

// Without an open output nothing loads, and closing it warns.
TEST(MusicDeviceTest, NoDeviceMeansEmptyStreamsAndAWarningOnClose)
{
    StdoutCapture capture = BeginStdoutCapture();
    Music music = LoadMusicStream("/nonexistent/any.mp3");
    CloseAudioDevice();
    const std::string log = EndStdoutCapture(capture);
    EXPECT_EQ(music.stream.buffer, nullptr);
    EXPECT_EQ(log, "WARNING: FILEIO: [/nonexistent/any.mp3] Music file could not be opened\n"
                   "WARNING: AUDIO: Device could not be closed, not currently initialized\n");
}

// An output that cannot open: the warning, and the process carries on.
TEST(MusicDeviceDeathTest, DeviceFailureWarnsAndCarriesOn)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
            InitAudioDevice();
            Music music = LoadMusicStream("any.mp3");
            PlayMusicStream(music);
            UpdateMusicStream(music);
            TraceLog(LOG_INFO, "carried on");
            _exit(0);
        },
        testing::ExitedWithCode(0),
        "WARNING: AUDIO: Failed to initialize playback device\n.*INFO: carried on\n");
}
