// test_seam.h: where the layer's own tests step into it, compiled in for them alone.
//
// CMake builds the layer twice from the same sources: korvandel_platform, which the game links, without
// KORVANDEL_TEST_SEAM, where every seam here is nothing at all; and korvandel_platform_test_seam, which the
// layer's tests link, where each seam does what the test set. The backend's own state a test reads from its
// one record (desktop/desktop.h), in a file of the tests'.

#ifndef KORVANDEL_TEST_SEAM_H
#define KORVANDEL_TEST_SEAM_H

#include "frame_schedule.h"

#ifdef KORVANDEL_TEST_SEAM

// What a test asked of the seams; nothing while it is empty.
struct TestSeam
{
    void (*frameWaitBegins)(void); // called as EndDrawing's wait for the frame's deadline begins
};

extern TestSeam testSeam;

inline void AtFrameWaitBegins(void)
{
    if (testSeam.frameWaitBegins != nullptr)
    {
        testSeam.frameWaitBegins();
    }
}

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FrameSchedule SeamFrameSchedule(void);

#else

inline void AtFrameWaitBegins(void) {}

#endif

#endif // KORVANDEL_TEST_SEAM_H
