// pacing_test.cpp: frame deadlines on absolute times, without drift, restarting when far behind; the target
// frame rate outlives the window.

#include "core.h"

#include "raylib.h"

#include <gtest/gtest.h>

namespace
{

constexpr int64_t SECOND = 1000000000;
constexpr int64_t T0 = 5 * SECOND; // any start time

struct PacingCase
{
    const char *name;
    int64_t now;      // when the frame ends, from T0 for frames after the first
    int64_t deadline; // what it waits for, from T0
};

// A 240 fps schedule: frame k is due at T0 + k * SECOND / 240 (4166666.67 ns apart).
const PacingCase PACING_CASES[] = {
    {"first frame starts the schedule", 0, 4166666},
    {"early frame waits for its slot", 1000000, 8333333},
    {"on-time frame", 12499999, 12500000},
    {"slightly late frame does not wait", 16700000, 16666666},
    {"a late frame does not shift the next", 17000000, 20833333},
    {"almost a whole frame late still keeps the schedule", 24999999 + 4166666, 25000000},
    {"more than a frame late restarts from now", 29166666 + 4166667 + 5, 29166666 + 4166667 + 5},
    {"the restarted schedule counts from there", 33333338 + 1000, 33333338 + 4166666},
};

} // namespace

// The deadlines of a sequence of frames, some early, some late.
TEST(PacingTest, DeadlinesFollowTheScheduleAndRestartWhenFarBehind)
{
    FramePacer pacer = {240, false, 0, 0};
    for (const PacingCase &c : PACING_CASES)
    {
        EXPECT_EQ(NextFrameDeadline(&pacer, T0 + c.now), T0 + c.deadline) << c.name;
    }
}

// Frames that each end on their deadline stay exactly on the schedule: no rounding drift over an hour.
TEST(PacingTest, NoDriftOverLongRuns)
{
    for (int fps : {240, 60, 144, 7})
    {
        FramePacer pacer = {fps, false, 0, 0};
        int64_t now = T0;
        const int64_t frames = (int64_t)fps * 3600;
        int64_t deadline = 0;
        for (int64_t k = 1; k <= frames; ++k)
        {
            deadline = NextFrameDeadline(&pacer, now);
            now = deadline;
        }
        EXPECT_EQ(deadline, T0 + 3600 * SECOND) << fps << " fps";
    }
}

// No target frame rate: no waiting at all.
TEST(PacingTest, NoTargetMeansNoWait)
{
    for (int fps : {0, -1})
    {
        FramePacer pacer = {fps, false, 0, 0};
        EXPECT_EQ(NextFrameDeadline(&pacer, T0), T0);
        EXPECT_EQ(NextFrameDeadline(&pacer, T0 + 5), T0 + 5);
    }
}

// A target set before InitWindow holds in the window, and one set in a window holds after it closes (as in
// raylib); each window starts its own schedule.
TEST(PacingTest, TargetFrameRateOutlivesTheWindow)
{
    SetTargetFPS(240);
    InitWindow(100, 100, "pacing test");
    EXPECT_EQ(GetFramePacer().fps, 240);
    EXPECT_FALSE(GetFramePacer().started);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(GetFramePacer().started);
    SetTargetFPS(200);
    CloseWindow();
    EXPECT_EQ(GetFramePacer().fps, 200);
    EXPECT_FALSE(GetFramePacer().started);
    InitWindow(100, 100, "pacing test again");
    EXPECT_EQ(GetFramePacer().fps, 200);
    EXPECT_FALSE(GetFramePacer().started);
    CloseWindow();
    SetTargetFPS(0); // leaves later tests in this process unpaced
    EXPECT_EQ(GetFramePacer().fps, 0);
}
