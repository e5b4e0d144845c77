// The difficulty schedule: interval, speed and points as a function of the game's frame count.

#include "gameplay.h"

#include <gtest/gtest.h>

#include <vector>

// The state after UpdateDifficulty has run for frames 1 to frameCount of a fresh game.
static GameState AfterFrames(int frameCount)
{
    GameState state = {};
    StartGame(&state);
    for (int frame = 0; frame < frameCount; frame++)
    {
        UpdateDifficulty(&state);
    }
    return state;
}

struct DifficultyRow
{
    int frameCount;
    int spawnInterval;
    float hazardSpeed;
    float pointsPerHazard;
};

// Exact floats: several rows fall where a float-only or double-only formula gives a neighbouring value
// (frame 10 and 2400 for the speed, 1934 and 21599 for the points).
TEST(UpdateDifficulty, FollowsTheScheduleToTheBit)
{
    const DifficultyRow rows[] = {
        {1, 100, 0x1.999f1p-1f, 1.0f},
        {10, 100, 0x1.99d036p-1f, 1.0f},
        {239, 100, 0x1.9eb2dcp-1f, 1.0f},
        {240, 99, 0.81f, 0x1.0212d8p+0f},
        {480, 98, 0.82f, 0x1.0432cap+0f},
        {1934, 92, 0x1.c2dbd2p-1f, 0x1.1208cap+0f},
        {2400, 90, 0.9f, 1.09f},
        {21599, 11, 0x1.b33078p+0f, 0x1.41a8c6p+1f},
        {21600, 10, 1.7f, 2.53f},
        {114133, 10, 0x1.638dfep+2f, 0x1.7fffccp+2f},
        {114134, 10, 0x1.638eaep+2f, 6.0f},
        {148799, 10, 0x1.bfff52p+2f, 6.0f},
        {148800, 10, 7.0f, 6.0f},
        {200000, 10, 7.0f, 6.0f},
    };
    for (const DifficultyRow &row : rows)
    {
        GameState state = AfterFrames(row.frameCount);
        SCOPED_TRACE(row.frameCount);
        EXPECT_EQ(state.frameCount, row.frameCount);
        EXPECT_EQ(state.spawnInterval, row.spawnInterval);
        EXPECT_EQ(state.hazardSpeed, row.hazardSpeed) << std::hexfloat << state.hazardSpeed;
        EXPECT_EQ(state.pointsPerHazard, row.pointsPerHazard) << std::hexfloat << state.pointsPerHazard;
    }
}

TEST(UpdateDifficulty, StartsOverWithEveryGame)
{
    GameState state = AfterFrames(30000);
    StartGame(&state);
    UpdateDifficulty(&state);
    GameState fresh = AfterFrames(1);
    EXPECT_EQ(state.frameCount, 1);
    EXPECT_EQ(state.spawnInterval, fresh.spawnInterval);
    EXPECT_EQ(state.hazardSpeed, fresh.hazardSpeed);
    EXPECT_EQ(state.pointsPerHazard, fresh.pointsPerHazard);
}
