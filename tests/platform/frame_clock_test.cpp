// frame_clock_test.cpp: the web's batches of game frames per animation frame: all those the clock has
// reached, none twice, and no race to catch up after a long gap.

#include "frame_clock.h"

#include <gtest/gtest.h>

namespace
{

constexpr int64_t MS = 1000000;
constexpr int64_t T0 = 7000 * MS; // any start time

struct BatchCase
{
    const char *name;
    int64_t now; // the animation frame's time, from T0
    int frames;  // game frames it runs
};

// 240 game frames per second: frame k is due at T0 + k * 4.1666... ms.
const BatchCase BATCH_CASES[] = {
    {"the first animation frame runs frame 0", 0, 1},
    {"too early for frame 1", 4 * MS, 0},
    {"a 60 Hz animation frame later, frames 1 to 4", 16667 * MS / 1000, 4},
    {"one frame's slot exactly", 20833334, 1},
    {"a 144 Hz step", 27777778, 1},
    {"a slow animation frame runs what it owes", 100 * MS, 18},
    {"a tenth of a second owed still catches up", 100 * MS + 24 * 4166667, 24},
    {"more than that (a tab in the background) restarts with one frame", 5000 * MS, 1},
    {"the restarted schedule counts from there", 5000 * MS + 16667 * MS / 1000, 4},
};

} // namespace

// A sequence of animation frames, steady, slow and after a long gap.
TEST(FrameClockTest, EachAnimationFrameRunsTheFramesTheClockHasReached)
{
    FrameClock clock = {240, false, 0, 0};
    for (const BatchCase &step : BATCH_CASES)
    {
        EXPECT_EQ(FramesToRun(&clock, T0 + step.now), step.frames) << step.name;
    }
}

// Over a long run at any refresh rate, the game runs 240 frames a second of the clock, no more, no less.
TEST(FrameClockTest, TheBatchesAddUpToTheTargetRate)
{
    const int64_t REFRESH_PERIODS[] = {16666667, 6944444, 33333333, 4166667, 2000000};
    for (int64_t period : REFRESH_PERIODS)
    {
        FrameClock clock = {240, false, 0, 0};
        int64_t frames = 0;
        for (int64_t now = 0; now <= 10000 * MS; now += period)
        {
            frames += FramesToRun(&clock, T0 + now);
        }
        const int64_t last = 10000 * MS / period * period;
        EXPECT_EQ(frames, last * 240 / 1000000000 + 1) << "refresh period " << period;
    }
}

// Without a target rate, each animation frame runs one game frame.
TEST(FrameClockTest, NoTargetRateRunsOneFramePerAnimationFrame)
{
    FrameClock clock = {0, false, 0, 0};
    EXPECT_EQ(FramesToRun(&clock, T0), 1);
    EXPECT_EQ(FramesToRun(&clock, T0), 1);
    EXPECT_EQ(FramesToRun(&clock, T0 + 5000 * MS), 1);
}
