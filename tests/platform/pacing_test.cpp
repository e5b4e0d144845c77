// pacing_test.cpp: the target frame rate outlives the window, and each window starts its own schedule.

#include "core.h"

#include "raylib.h"

#include <gtest/gtest.h>

// A target set before InitWindow holds in the window, and one set in a window holds after it closes (as in
// raylib); each window starts its own schedule.
TEST(PacingTest, TargetFrameRateOutlivesTheWindow)
{
    SetTargetFPS(240);
    InitWindow(100, 100, "pacing test");
    EXPECT_EQ(GetFrameSchedule().fps, 240);
    EXPECT_FALSE(GetFrameSchedule().started);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(GetFrameSchedule().started);
    SetTargetFPS(200);
    CloseWindow();
    EXPECT_EQ(GetFrameSchedule().fps, 200);
    EXPECT_FALSE(GetFrameSchedule().started);
    InitWindow(100, 100, "pacing test again");
    EXPECT_EQ(GetFrameSchedule().fps, 200);
    EXPECT_FALSE(GetFrameSchedule().started);
    CloseWindow();
    SetTargetFPS(0); // leaves later tests in this process unpaced
    EXPECT_EQ(GetFrameSchedule().fps, 0);
}
