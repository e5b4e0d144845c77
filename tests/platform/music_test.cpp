// music_test.cpp: bad music files give the warning and an empty stream; good ones decode gaplessly, loop
// without a seam and keep the device queue filled; the game's own soundtrack loops at its composed length.
//
// The MP3 fixtures are made here: a WAV of a continuous sine whose length is a whole number of periods
// (so the signal itself joins smoothly end to start) is encoded with lame, which records its encoder
// delay and padding for gapless decoding. Without lame (none found at configure time) the tests that need
// those files skip; with lame, a failed encode fails them.

#include "desktop_seam.h"
#include "music_decoder.h"
#include "test_support.h"

#include "raylib.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr double PI = 3.14159265358979323846;

// How far a sample of a pass after a seek may be from the same sample of the first pass. On x86-64
// libmpg123's passes repeat bit for bit; on arm64 (its NEON and its generic decoder alike) a pass after a
// seek can differ from the first by one step in a few samples (42 of the sine's 176400), the synthesis
// rounding a little differently from where the seek left it. One step is far below hearing.
#if defined(__aarch64__)
constexpr int PASS_TOLERANCE = 1;
#else
constexpr int PASS_TOLERANCE = 0;
#endif

// Whether the samples from `from` on repeat `pass`, each within PASS_TOLERANCE.
bool RepeatsPass(const std::vector<int16_t> &pass, std::vector<int16_t>::const_iterator from)
{
    return std::equal(pass.begin(), pass.end(), from,
                      [](int16_t a, int16_t b) { return std::abs(a - b) <= PASS_TOLERANCE; });
}

#ifdef KORVANDEL_LAME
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

// Encodes the WAV at `wavPath` to `mp3Path` with lame; "" on success, else what went wrong.
std::string Encode(const std::string &wavPath, const std::string &mp3Path, const char *options)
{
    const std::string command =
        std::string(KORVANDEL_LAME) + " --quiet " + options + " '" + wavPath + "' '" + mp3Path + "'";
    const int status = std::system(command.c_str());
    if (status != 0)
    {
        return "`" + command + "` failed with status " + std::to_string(status) + "; ";
    }
    const std::string written = ReadFile(mp3Path);
    if (written.empty() || written == "(missing)")
    {
        return "`" + command + "` wrote nothing; ";
    }
    return "";
}
#endif

// The fixtures, made once for the whole suite.
struct Fixtures
{
    std::string dir;
    std::string sine;         // 44100 Hz stereo, SINE_FRAMES frames
    std::string monoLow;      // 22050 Hz mono, LOW_FRAMES frames
    std::string cutShort;     // the sine's first few bytes: not even one whole MPEG frame
    std::string cutHalf;      // the sine's first half: decodes partway, then the data ends
    std::string empty;        // no bytes
    std::string garbage;      // text, no MPEG sync anywhere
    std::string noise;        // random bytes throughout: false syncs, but no real frames
    std::string zeroedMiddle; // the sine with DAMAGE_BYTES of zeros over its middle
    std::string noisyMiddle;  // the sine with DAMAGE_BYTES of random bytes over its middle
    std::string missing;      // does not exist
    std::string directory;    // not a file
    std::string danglingLink; // a link to a file that does not exist
    std::string fifo;         // a named pipe: not a regular file
    std::string encodeErrors; // what went wrong making the MP3s with lame ("" if nothing did)
};

constexpr int SINE_FRAMES = 44100 * 2; // 2 s = 882 periods of 441 Hz; not a multiple of 1152
constexpr int LOW_FRAMES = 22050;      // 1 s
constexpr int DAMAGE_BYTES = 4096;
constexpr int MPEG_FRAME = 1152; // frames of audio in one MPEG frame

// `count` reproducible random bytes.
std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    uint32_t seed = 2463534242u;
    for (char &byte : bytes)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = (char)(seed >> 24);
    }
    return bytes;
}

Fixtures fixtures;

// Tests of the fixture files, whichever could be made.
class MusicFileTest : public testing::Test
{
  protected:
    // Writes the fixture files.
    static void SetUpTestSuite()
    {
        fixtures = Fixtures{};
        fixtures.dir = MakeTempDir();
        const std::string d = fixtures.dir + "/";
        fixtures.sine = d + "sine.mp3";
        fixtures.monoLow = d + "mono22050.mp3";
        fixtures.cutShort = d + "cut_short.mp3";
        fixtures.cutHalf = d + "cut_half.mp3";
        fixtures.empty = d + "empty.mp3";
        fixtures.garbage = d + "garbage.mp3";
        fixtures.noise = d + "noise.mp3";
        fixtures.zeroedMiddle = d + "zeroed_middle.mp3";
        fixtures.noisyMiddle = d + "noisy_middle.mp3";
        fixtures.missing = d + "missing.mp3";
        fixtures.directory = d + "folder.mp3";
        fixtures.danglingLink = d + "link.mp3";
        fixtures.fifo = d + "fifo.mp3";
        WriteFile(fixtures.empty, "");
        std::string text;
        while (text.size() < 20000)
        {
            text += "this is not an mp3 file, only words. ";
        }
        WriteFile(fixtures.garbage, text);
        WriteFile(fixtures.noise, RandomBytes(48000));
        mkdir(fixtures.directory.c_str(), 0755);
        symlink((d + "gone.mp3").c_str(), fixtures.danglingLink.c_str());
        mkfifo(fixtures.fifo.c_str(), 0644);
#ifdef KORVANDEL_LAME
        WriteFile(d + "sine.wav", SineWav(44100, 2, SINE_FRAMES, 441.0));
        WriteFile(d + "mono.wav", SineWav(22050, 1, LOW_FRAMES, 441.0));
        fixtures.encodeErrors += Encode(d + "sine.wav", fixtures.sine, "-b 192");
        fixtures.encodeErrors += Encode(d + "mono.wav", fixtures.monoLow, "-b 64 -m m");
        const std::string mp3 = ReadFile(fixtures.sine);
        WriteFile(fixtures.cutShort, mp3.substr(0, 100));
        WriteFile(fixtures.cutHalf, mp3.substr(0, mp3.size() / 2));
        const size_t middle = mp3.size() / 2 - DAMAGE_BYTES / 2;
        WriteFile(fixtures.zeroedMiddle, std::string(mp3).replace(middle, DAMAGE_BYTES, DAMAGE_BYTES, '\0'));
        WriteFile(fixtures.noisyMiddle,
                  std::string(mp3).replace(middle, DAMAGE_BYTES, RandomBytes(DAMAGE_BYTES)));
#endif
    }
    // Removes them.
    static void TearDownTestSuite()
    {
        RemoveTempDir(fixtures.dir);
    }
};

// Tests that need the MP3s lame encodes.
class MusicTest : public MusicFileTest
{
  protected:
    // Fails when lame is there but could not make the MP3s; skips only when there is no lame at all.
    void SetUp() override
    {
#ifdef KORVANDEL_LAME
        ASSERT_EQ(fixtures.encodeErrors, "") << "lame could not make the MP3 fixtures";
#else
        GTEST_SKIP() << "lame was not found at configure time: the MP3 fixtures cannot be made";
#endif
    }
};

// Opens the decoder over the file, whatever the reason it may give for failing.
bool OpenDecoder(MusicDecoder *decoder, const std::string &file)
{
    MusicRefusal refusal = {};
    return OpenMusicDecoder(decoder, file.c_str(), &refusal);
}

// Decodes one whole pass (not looping) of the file.
std::vector<int16_t> DecodeOnePass(const std::string &file)
{
    std::vector<int16_t> pcm;
    MusicDecoder decoder;
    if (!OpenDecoder(&decoder, file))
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
    if (!OpenDecoder(&decoder, file))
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

// The number of whole stereo frames in `pcm`.
int FrameCount(const std::vector<int16_t> &pcm)
{
    return (int)(pcm.size() / MUSIC_CHANNELS);
}

// The largest jump between neighbouring samples of one channel over frames [from, to).
int LargestStep(const std::vector<int16_t> &pcm, int channel, int from, int to)
{
    int largest = 0;
    for (int i = from + 1; i < to; ++i)
    {
        largest =
            std::max(largest, std::abs(pcm[(size_t)i * 2 + channel] - pcm[(size_t)(i - 1) * 2 + channel]));
    }
    return largest;
}

// The longest run of frames in [from, to) whose samples in both channels are below `level` in size.
int LongestQuietRun(const std::vector<int16_t> &pcm, int from, int to, int level)
{
    int longest = 0;
    int run = 0;
    for (int i = from; i < to; ++i)
    {
        run = std::abs(pcm[(size_t)i * 2]) < level && std::abs(pcm[(size_t)i * 2 + 1]) < level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

constexpr int NEAR_SILENCE = 200; // about -44 dBFS: well below the fixtures' sines at 8000 and 12000

// The frames the layer keeps queued: about 100 ms. 90 ms leaves room for the device's own rounding.
constexpr int QUEUE_PROMISE_FRAMES = MUSIC_SAMPLE_RATE * 90 / 1000;

} // namespace

// Every kind of unusable file: the warning line, a line saying what is wrong with the file, and an empty
// stream that every music call accepts.
TEST_F(MusicFileTest, BadFilesGiveTheWarningWhyAndAnEmptyStream)
{
    struct BadFile
    {
        const std::string *file;
        const char *why;
    };
    std::vector<BadFile> files = {{&fixtures.missing, "does not exist"},
                                  {&fixtures.danglingLink, "is a link to a file that does not exist"},
                                  {&fixtures.directory, "is a folder"},
                                  {&fixtures.fifo, "is not a regular file"},
                                  {&fixtures.empty, "is empty"},
                                  {&fixtures.garbage, "holds no MP3 audio at its start"},
                                  {&fixtures.noise, "holds no MP3 audio at its start"}};
#ifdef KORVANDEL_LAME
    // The one bad file made from an MP3: without lame only it is left out.
    EXPECT_EQ(fixtures.encodeErrors, "") << "lame could not make the MP3 fixtures";
    files.push_back({&fixtures.cutShort, "holds no MP3 audio at its start"});
#endif
    InitAudioDevice();
    for (const BadFile &bad : files)
    {
        SCOPED_TRACE(*bad.file);
        StdoutCapture capture = BeginStdoutCapture();
        Music music = LoadMusicStream(bad.file->c_str());
        const std::string log = EndStdoutCapture(capture);
        EXPECT_EQ(log, "WARNING: FILEIO: [" + *bad.file + "] Music file could not be opened\n" +
                           "WARNING: FILEIO: [" + *bad.file + "] The file " + bad.why + "\n");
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

// A huge file that yields no audio in its first megabytes is given up quickly, not read to its end: the
// window would be dead meanwhile (tens of seconds for a gigabyte). The bound only catches such a freeze.
TEST_F(MusicFileTest, HugeFilesWithoutAudioAreGivenUpQuickly)
{
    constexpr double BOUND_SECONDS = 2.0; // giving up takes a small fraction of this
    struct HugeCase
    {
        const char *name;
        bool (*make)(const std::string &path);
    };
    const HugeCase cases[] = {
        {"zeros_1gb.mp3", // sparse: it takes no room on the disk
         [](const std::string &path)
         {
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             const bool done = fd >= 0 && ftruncate(fd, 1LL << 30) == 0;
             return fd >= 0 && close(fd) == 0 && done;
         }},
        {"random_200mb.mp3",
         [](const std::string &path)
         {
             const std::string block = RandomBytes(1 << 20);
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             bool done = fd >= 0;
             for (int i = 0; i < 200 && done; ++i)
             {
                 done = write(fd, block.data(), block.size()) == (ssize_t)block.size();
             }
             return fd >= 0 && close(fd) == 0 && done;
         }},
    };
    InitAudioDevice();
    for (const HugeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = fixtures.dir + "/" + c.name;
        ASSERT_TRUE(c.make(path));
        StdoutCapture capture = BeginStdoutCapture();
        const auto start = std::chrono::steady_clock::now();
        Music music = LoadMusicStream(path.c_str());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const std::string log = EndStdoutCapture(capture);
        unlink(path.c_str());
        EXPECT_LT(took.count(), BOUND_SECONDS);
        EXPECT_EQ(log, "WARNING: FILEIO: [" + path + "] Music file could not be opened\nWARNING: FILEIO: [" +
                           path + "] The file holds no MP3 audio at its start\n");
        EXPECT_EQ(music.stream.buffer, nullptr);
        UnloadMusicStream(music);
    }
    CloseAudioDevice();
}

// Music behind a tag larger than the few megabytes a file gets to show audio in (album art, say) loads
// and plays whole: the tag does not count.
TEST_F(MusicTest, MusicBehindALargeTagLoads)
{
    constexpr uint32_t TAG_BYTES = 6u << 20; // ID3v2.4 padding, zeros, after the 10-byte header
    std::string tag = "ID3";
    tag += std::string{'\x04', '\x00', '\x00'};
    for (int shift = 21; shift >= 0; shift -= 7)
    {
        tag += (char)((TAG_BYTES >> shift) & 0x7F);
    }
    tag += std::string(TAG_BYTES, '\0');
    const std::string tagged = fixtures.dir + "/tagged.mp3";
    ASSERT_TRUE(WriteFile(tagged, tag + ReadFile(fixtures.sine)));
    EXPECT_EQ(FrameCount(DecodeOnePass(tagged)), SINE_FRAMES);
    int64_t passes = 0;
    EXPECT_EQ(FrameCount(DecodeLooping(tagged, SINE_FRAMES * 2 + 100, &passes)), SINE_FRAMES * 2 + 100);
    EXPECT_EQ(passes, 2);
    unlink(tagged.c_str());
}

// How far past the last audio the decoder may read, twice over (before a pass ends and again at the
// start of the next), with stdio's read-ahead: far below the stretches of the tests below.
constexpr int64_t LITTLE_WAY_BYTES = 512 << 10;

// The bytes this process has read from files so far (the kernel's count): work done, whoever did it.
int64_t BytesReadByProcess(void)
{
    const std::string io = ReadFile("/proc/self/io");
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// Makes `path` the sine followed by `bytes` of `fill`: zeros are a hole (no disk space), the rest written.
bool SineFollowedBy(const std::string &path, int64_t bytes, char fill)
{
    if (!WriteFile(path, ReadFile(fixtures.sine)))
    {
        return false;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool done = fd >= 0;
    if (done && fill == '\0')
    {
        done = ftruncate(fd, (off_t)(ReadFile(fixtures.sine).size() + (size_t)bytes)) == 0;
    }
    const std::string block(1 << 20, fill);
    for (int64_t left = bytes; done && fill != '\0' && left > 0; left -= (int64_t)block.size())
    {
        done = write(fd, block.data(), block.size()) == (ssize_t)block.size();
    }
    return fd >= 0 && close(fd) == 0 && done;
}

// A long stretch without audio after the music (zeros of a preallocated file, 0xFF, text) is read only a
// little way: the music loads and loops from what played, each pass reading about the music's own bytes.
// Counted in bytes read, not time: searching that stretch costs about 27 ms per megabyte.
TEST_F(MusicTest, ALongStretchWithoutAudioIsReadOnlyALittleWay)
{
    const int64_t musicBytes = (int64_t)ReadFile(fixtures.sine).size();
    const int64_t passBound = musicBytes + LITTLE_WAY_BYTES;
    const struct
    {
        const char *name;
        int64_t bytes;
        char fill;
    } cases[] = {{"zeros", 256LL << 20, '\0'}, {"0xFF", 16 << 20, '\xFF'}, {"text", 16 << 20, 'a'}};
    const std::vector<int16_t> once = DecodeOnePass(fixtures.sine);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = fixtures.dir + "/stretch.mp3";
        ASSERT_TRUE(SineFollowedBy(path, c.bytes, c.fill));
        const int64_t before = BytesReadByProcess();
        MusicDecoder decoder;
        ASSERT_TRUE(OpenDecoder(&decoder, path));
        EXPECT_LT(BytesReadByProcess() - before, passBound) << "opening";
        EXPECT_EQ(decoder.frameCount, (unsigned)SINE_FRAMES);
        std::vector<int16_t> pcm((size_t)SINE_FRAMES * 3 * MUSIC_CHANNELS);
        for (int pass = 0; pass < 3; ++pass)
        {
            const int64_t start = BytesReadByProcess();
            int16_t *out = pcm.data() + (size_t)pass * SINE_FRAMES * MUSIC_CHANNELS;
            EXPECT_EQ(ReadMusicFrames(&decoder, out, SINE_FRAMES, true), SINE_FRAMES);
            EXPECT_LT(BytesReadByProcess() - start, passBound) << "pass " << pass;
        }
        CloseMusicDecoder(&decoder);
        unlink(path.c_str());
        for (int pass = 0; pass < 3; ++pass)
        {
            EXPECT_TRUE(RepeatsPass(once, pcm.begin() + (ptrdiff_t)pass * SINE_FRAMES * 2))
                << "pass " << pass;
        }
    }
}

// A file overwritten with zeros while it plays (a download started again over it, say) ends the music
// after reading a little of it, not the whole file; later reads do nothing.
TEST_F(MusicTest, MusicOverwrittenWithZerosStopsAfterALittleReading)
{
    const std::string path = fixtures.dir + "/overwritten.mp3";
    ASSERT_TRUE(WriteFile(path, ReadFile(fixtures.sine)));
    MusicDecoder decoder;
    ASSERT_TRUE(OpenDecoder(&decoder, path));
    std::vector<int16_t> pcm(4096 * MUSIC_CHANNELS);
    ASSERT_EQ(ReadMusicFrames(&decoder, pcm.data(), 4096, true), 4096);
    // What `dd if=/dev/zero of=goodmusic.mp3 bs=1M count=256 conv=notrunc` leaves: the same file, zeros.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(ftruncate(fd, 256LL << 20), 0);
    close(fd);
    const int64_t before = BytesReadByProcess();
    for (int i = 0; i < 100; ++i)
    {
        ReadMusicFrames(&decoder, pcm.data(), 1024, true);
    }
    EXPECT_LT(BytesReadByProcess() - before, LITTLE_WAY_BYTES);
    EXPECT_EQ(ReadMusicFrames(&decoder, pcm.data(), 1024, true), 0) << "zeros are not music";
    CloseMusicDecoder(&decoder);
    unlink(path.c_str());
}

// One pass decodes to exactly the source's length: the encoder's delay and padding are removed.
TEST_F(MusicTest, OnePassIsExactlyTheSourceLength)
{
    MusicDecoder decoder;
    ASSERT_TRUE(OpenDecoder(&decoder, fixtures.sine));
    EXPECT_EQ(decoder.frameCount, (unsigned)SINE_FRAMES);
    CloseMusicDecoder(&decoder);
    const std::vector<int16_t> pcm = DecodeOnePass(fixtures.sine);
    EXPECT_EQ(pcm.size(), (size_t)SINE_FRAMES * MUSIC_CHANNELS);
    // It starts where the sine starts, not in silence: a quarter period in, the left is at its peak.
    EXPECT_NEAR(pcm[25 * 2], 12000, 1500);
    EXPECT_LT(LongestQuietRun(pcm, 0, FrameCount(pcm), NEAR_SILENCE), 3);
}

// Looping runs pass into pass with no silence and no jump larger than the sine's own steps.
TEST_F(MusicTest, LoopingIsSeamless)
{
    int64_t passes = 0;
    const int frames = SINE_FRAMES * 3 + 12345;
    const std::vector<int16_t> pcm = DecodeLooping(fixtures.sine, frames, &passes);
    ASSERT_EQ(pcm.size(), (size_t)frames * MUSIC_CHANNELS);
    EXPECT_EQ(passes, 3);
    EXPECT_LT(LongestQuietRun(pcm, 0, frames, NEAR_SILENCE), 3);
    for (int channel = 0; channel < MUSIC_CHANNELS; ++channel)
    {
        // The signal's own steps, away from the seams, set the bar (2 pi 441 / 44100 * 12000 ~ 754 on the
        // left, 2 pi 882 / 44100 * 8000 ~ 1005 on the right).
        const int inner = LargestStep(pcm, channel, SINE_FRAMES / 4, SINE_FRAMES * 3 / 4);
        EXPECT_GT(inner, 600);
        for (int seam = 1; seam <= 3; ++seam)
        {
            const int at = seam * SINE_FRAMES;
            EXPECT_LE(LargestStep(pcm, channel, at - 4, at + 4), inner * 3 / 2)
                << "channel " << channel << ", seam " << seam;
        }
    }
    // Each pass repeats the first exactly.
    const std::vector<int16_t> once = DecodeOnePass(fixtures.sine);
    for (int pass = 1; pass < 3; ++pass)
    {
        EXPECT_TRUE(RepeatsPass(once, pcm.begin() + (ptrdiff_t)pass * SINE_FRAMES * 2)) << "pass " << pass;
    }
}

// Rewinding starts the first pass again.
TEST_F(MusicTest, RewindStartsOver)
{
    MusicDecoder decoder;
    ASSERT_TRUE(OpenDecoder(&decoder, fixtures.sine));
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

// A gapless tag that claims far more frames than its file holds costs no time. libmpg123 converts such a
// count to the device's rate one frame at a time, so a few hundred bytes claiming four billion frames at a
// rate other than 44100 Hz froze the opening for half a minute (found by fuzz/'s music_decoder target).
// The bound only catches such a freeze; the file then plays what it holds.
TEST_F(MusicTest, AGaplessTagThatOverstatesTheFramesCostsNoTime)
{
    constexpr double BOUND_SECONDS = 2.0; // opening takes a small fraction of this
    std::string mp3 = ReadFile(fixtures.monoLow);
    const size_t tag = mp3.find("Info") != std::string::npos ? mp3.find("Info") : mp3.find("Xing");
    ASSERT_LT(tag, 64u) << "lame wrote no gapless tag in the first frame";
    ASSERT_TRUE((mp3[tag + 7] & 1) != 0) << "the tag holds no frame count";
    mp3.replace(tag + 8, 4, "\xFF\xFF\xFF\xFF");
    const std::string overstated = fixtures.dir + "/overstated.mp3";
    ASSERT_TRUE(WriteFile(overstated, mp3));
    MusicDecoder decoder;
    const auto start = std::chrono::steady_clock::now();
    const bool opened = OpenDecoder(&decoder, overstated);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    CloseMusicDecoder(&decoder);
    EXPECT_TRUE(opened);
    EXPECT_LT(took.count(), BOUND_SECONDS);
    // With the encoder's delay and padding: the tag that gave them is not believed.
    EXPECT_NEAR(FrameCount(DecodeOnePass(overstated)), LOW_FRAMES * 2, 4 * 2 * 576);
    unlink(overstated.c_str());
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
    EXPECT_TRUE(RepeatsPass(once, looped.begin() + (ptrdiff_t)passFrames * 2));
}

// Damage in the middle of a file is skipped, however long: the pass goes on to the file's end and lacks
// only about the damaged part (its bytes' worth of audio, and a frame cut on either side).
TEST_F(MusicTest, DamageInTheMiddleIsSkippedToTheEnd)
{
    const std::vector<int16_t> whole = DecodeOnePass(fixtures.sine);
    const int damagedFrames = (int)((int64_t)DAMAGE_BYTES * 8 * MUSIC_SAMPLE_RATE / 192000); // at 192 kbit/s
    for (const std::string *file : {&fixtures.zeroedMiddle, &fixtures.noisyMiddle})
    {
        SCOPED_TRACE(*file);
        const std::vector<int16_t> pcm = DecodeOnePass(*file);
        const int frames = FrameCount(pcm);
        EXPECT_LE(frames, SINE_FRAMES);
        EXPECT_GE(frames, SINE_FRAMES - damagedFrames - 2 * MPEG_FRAME);
        // The second half is there: the file's last tenth decodes as in the undamaged file. The decoder
        // counts frames to find the encoder's padding at the end, so with frames lost it may keep up to one
        // frame of that padding after it.
        const int tail = SINE_FRAMES / 10;
        const std::vector<int16_t> ending(whole.end() - tail * MUSIC_CHANNELS, whole.end());
        bool found = false;
        for (int after = 0; after <= MPEG_FRAME && after + tail <= frames && !found; ++after)
        {
            found = RepeatsPass(ending, pcm.end() - (after + tail) * MUSIC_CHANNELS);
        }
        EXPECT_TRUE(found) << "the end of the music is missing";
    }
}

// Through the device: a good file loads looping with its length, plays, updates and unloads, and the
// device queue holds what the header promises at each step.
TEST_F(MusicTest, GoodFileStreamsToTheDevice)
{
    InitAudioDevice();
    EXPECT_EQ(QueuedAudioFrames(), 0);
    Music music = LoadMusicStream(fixtures.sine.c_str());
    ASSERT_NE(music.stream.buffer, nullptr);
    EXPECT_EQ(music.frameCount, (unsigned)SINE_FRAMES);
    EXPECT_TRUE(music.looping);
    EXPECT_EQ(music.ctxType, 1);
    EXPECT_EQ(music.stream.sampleRate, 44100u);
    EXPECT_EQ(music.stream.sampleSize, 16u);
    EXPECT_EQ(music.stream.channels, 2u);
    Music other = LoadMusicStream(fixtures.monoLow.c_str());
    ASSERT_NE(other.stream.buffer, nullptr);
    const MusicDecoder *otherDecoder = DecoderOf(other);
    EXPECT_EQ(QueuedAudioFrames(), 0) << "loading queues nothing";

    // SDL's dummy output takes a whole device buffer (1024 frames, 23 ms) from the queue every 23 ms of
    // real time: each count below is read while its mixing thread is held, so it is exactly what the layer
    // queued, however the threads are scheduled.
    HoldAudioMixing(true);
    PlayMusicStream(music);
    EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES) << "playing queues sound at once";
    HoldAudioMixing(false);
    for (int i = 0; i < 5; ++i)
    {
        usleep(30000); // lets the output take at least one buffer
        HoldAudioMixing(true);
        UpdateMusicStream(music);
        EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES) << "update " << i;
        UpdateMusicStream(other); // not playing: ignored
        EXPECT_EQ(otherDecoder->passFrames, 0) << "a music that is not playing decodes nothing";
        HoldAudioMixing(false);
    }

    // Starting another music drops what the first had queued: all that is queued now is the other's.
    HoldAudioMixing(true);
    PlayMusicStream(other);
    EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES);
    EXPECT_EQ(QueuedAudioFrames(), otherDecoder->passFrames) << "the first music's audio is still queued";
    const MusicDecoder *firstDecoder = DecoderOf(music);
    const int64_t firstDecoded = firstDecoder->passFrames;
    UpdateMusicStream(music); // stopped by the other: ignored
    EXPECT_EQ(firstDecoder->passFrames, firstDecoded);
    HoldAudioMixing(false);

    // Unloading a music that is not playing leaves the queue alone; unloading the one playing empties it.
    HoldAudioMixing(true);
    UnloadMusicStream(music);
    EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES);
    UpdateMusicStream(other);
    EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES);
    UnloadMusicStream(other);
    EXPECT_EQ(QueuedAudioFrames(), 0);
    HoldAudioMixing(false);
    CloseAudioDevice();
    EXPECT_EQ(QueuedAudioFrames(), 0);
}

// Only the music started last is fed, even with room in the queue: an update of any other decodes nothing
// and queues nothing, whether it never played, was replaced, or replaced the one that sounds.
TEST_F(MusicTest, OnlyTheMusicStartedLastIsFed)
{
    InitAudioDevice();
    Music first = LoadMusicStream(fixtures.sine.c_str());
    Music second = LoadMusicStream(fixtures.monoLow.c_str());
    ASSERT_NE(first.stream.buffer, nullptr);
    ASSERT_NE(second.stream.buffer, nullptr);
    HoldAudioMixing(true);
    PlayMusicStream(first);
    EmptyAudioQueue();
    UpdateMusicStream(second); // never played
    EXPECT_EQ(DecoderOf(second)->passFrames, 0);
    EXPECT_EQ(QueuedAudioFrames(), 0);
    PlayMusicStream(second);
    const int64_t firstDecoded = DecoderOf(first)->passFrames;
    EmptyAudioQueue();
    UpdateMusicStream(first); // replaced by the second
    EXPECT_EQ(DecoderOf(first)->passFrames, firstDecoded);
    EXPECT_EQ(QueuedAudioFrames(), 0);
    UpdateMusicStream(second); // the one that sounds
    EXPECT_GE(QueuedAudioFrames(), QUEUE_PROMISE_FRAMES);
    HoldAudioMixing(false);
    UnloadMusicStream(first);
    UnloadMusicStream(second);
    CloseAudioDevice();
}

// With no device left, a music loaded before is ignored by every call and can still be unloaded.
TEST_F(MusicTest, MusicOutlivingTheDeviceIsIgnored)
{
    InitAudioDevice();
    Music music = LoadMusicStream(fixtures.sine.c_str());
    ASSERT_NE(music.stream.buffer, nullptr);
    PlayMusicStream(music);
    CloseAudioDevice();
    UpdateMusicStream(music);
    PlayMusicStream(music);
    EXPECT_EQ(QueuedAudioFrames(), 0);
    UnloadMusicStream(music);
}

// Without an open output nothing loads: the music is said to be off once, whatever the files, with no
// blame on a file that may be fine; closing the output warns.
TEST(MusicDeviceTest, NoDeviceMeansEmptyStreamsAndAWarningOnClose)
{
    StdoutCapture capture = BeginStdoutCapture();
    Music missing = LoadMusicStream("/nonexistent/any.mp3");
    Music other = LoadMusicStream("goodmusic.mp3");
    CloseAudioDevice();
    const std::string log = EndStdoutCapture(capture);
    EXPECT_EQ(missing.stream.buffer, nullptr);
    EXPECT_EQ(other.stream.buffer, nullptr);
    EXPECT_EQ(log, "WARNING: AUDIO: No playback device, the music is off\n"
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
        "WARNING: AUDIO: Failed to initialize playback device\n"
        "WARNING: AUDIO: No playback device, the music is off\nINFO: carried on\n");
}

// The game's own soundtrack, decoded through the layer, is exactly its composed length and loops with no
// gap and no click.
TEST(Soundtrack, LoopsSeamlesslyAtItsComposedLength)
{
    constexpr int COMPOSED_FRAMES = 32 * 4 * 44100 * 60 / 140; // 32 bars of 4 beats at 140 beats a minute
    constexpr int AROUND_SEAM = 44100 / 2;                     // frames looked at on either side of the seam
    constexpr int BELOW_50_DBFS = 100;
    const std::string soundtrack = std::string(KORVANDEL_ASSETS_DIR) + "/goodmusic.mp3";

    MusicDecoder decoder;
    ASSERT_TRUE(OpenDecoder(&decoder, soundtrack)) << soundtrack;
    EXPECT_EQ(decoder.frameCount, static_cast<unsigned>(COMPOSED_FRAMES));

    // A pass and a half, read in uneven chunks so the seam falls inside a read.
    const int frames = COMPOSED_FRAMES + COMPOSED_FRAMES / 2;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * MUSIC_CHANNELS);
    for (int done = 0, chunk = 0; done < frames; chunk++)
    {
        const int want = std::min(frames - done, 1000 + (chunk % 7) * 313);
        ASSERT_EQ(
            ReadMusicFrames(&decoder, pcm.data() + static_cast<size_t>(done) * MUSIC_CHANNELS, want, true),
            want);
        done += want;
    }
    EXPECT_EQ(decoder.passes, 1);
    CloseMusicDecoder(&decoder);

    const int seam = COMPOSED_FRAMES;
    EXPECT_LT(LongestQuietRun(pcm, seam - AROUND_SEAM, seam + AROUND_SEAM, BELOW_50_DBFS), 44100 / 100)
        << "a gap at the seam";
    for (int channel = 0; channel < MUSIC_CHANNELS; channel++)
    {
        // The step across the seam is no larger than the music's own steps just around it.
        const int atSeam = LargestStep(pcm, channel, seam - 2, seam + 2);
        const int around = std::max(LargestStep(pcm, channel, seam - AROUND_SEAM, seam - 2),
                                    LargestStep(pcm, channel, seam + 2, seam + AROUND_SEAM));
        EXPECT_LE(atSeam, around) << "a click at the seam, channel " << channel;
    }
    // The second pass is the first again.
    const std::vector<int16_t> firstHalf(pcm.begin(), pcm.begin() + COMPOSED_FRAMES / 2 * MUSIC_CHANNELS);
    EXPECT_TRUE(RepeatsPass(firstHalf, pcm.begin() + static_cast<ptrdiff_t>(seam) * MUSIC_CHANNELS));
}
