// soundtrack_test.cpp: the game's own soundtrack, decoded through the layer, is exactly its composed length
// and loops with no gap and no click.

#include "music_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int COMPOSED_FRAMES = 32 * 4 * 44100 * 60 / 140; // 32 bars of 4 beats at 140 beats a minute
constexpr int AROUND_SEAM = 44100 / 2;                     // frames looked at on either side of the seam

const std::string SOUNDTRACK = std::string(KORVANDEL_ASSETS_DIR) + "/goodmusic.mp3";

// The largest jump between neighbouring samples of one channel over frames [from, to).
int LargestStep(const std::vector<int16_t> &pcm, int channel, int from, int to)
{
    int largest = 0;
    for (int i = from + 1; i < to; ++i)
    {
        largest = std::max(largest, std::abs(pcm[i * 2 + channel] - pcm[(i - 1) * 2 + channel]));
    }
    return largest;
}

// The longest run of frames in [from, to) below -50 dBFS in both channels.
int LongestQuietRun(const std::vector<int16_t> &pcm, int from, int to)
{
    int longest = 0;
    int run = 0;
    for (int i = from; i < to; ++i)
    {
        run = std::abs(pcm[i * 2]) < 100 && std::abs(pcm[i * 2 + 1]) < 100 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

TEST(Soundtrack, LoopsSeamlesslyAtItsComposedLength)
{
    MusicDecoder decoder;
    ASSERT_TRUE(OpenMusicDecoder(&decoder, SOUNDTRACK.c_str())) << SOUNDTRACK;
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
    EXPECT_LT(LongestQuietRun(pcm, seam - AROUND_SEAM, seam + AROUND_SEAM), 44100 / 100)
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
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + COMPOSED_FRAMES / 2 * MUSIC_CHANNELS,
                           pcm.begin() + static_cast<ptrdiff_t>(seam) * MUSIC_CHANNELS));
}
