// pacing_test.cpp: the target frame rate outlives the window, and each window starts its own schedule.

#include "desktop_seam.h"

#include "raylib.h"

#include <gtest/gtest.h>

// A target set before InitWindow holds in the window, and one set in a window holds after it closes (as in
// raylib); each window starts its own schedule.
TEST(PacingTest, TargetFrameRateOutlivesTheWindow)
{
    SetTargetFPS(240);
    InitWindow(100, 100, "pacing test");
    EXPECT_EQ(SeamFrameSchedule().fps, 240);
    EXPECT_FALSE(SeamFrameSchedule().started);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(SeamFrameSchedule().started);
    SetTargetFPS(200);
    CloseWindow();
    EXPECT_EQ(SeamFrameSchedule().fps, 200);
    EXPECT_FALSE(SeamFrameSchedule().started);
    InitWindow(100, 100, "pacing test again");
    EXPECT_EQ(SeamFrameSchedule().fps, 200);
    EXPECT_FALSE(SeamFrameSchedule().started);
    CloseWindow();
    SetTargetFPS(0); // leaves later tests in this process unpaced
    EXPECT_EQ(SeamFrameSchedule().fps, 0);
}
