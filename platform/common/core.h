// core.h: what the layer's tests reach of core.cpp: the frame schedule EndDrawing follows, and the moment
// the frame's wait begins.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

#include "frame_schedule.h"

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FrameSchedule GetFrameSchedule(void);

// Has EndDrawing call `hook` each time the frame's wait begins (nullptr: nothing), so a test can make an
// event arrive exactly while a frame waits.
void SetFrameWaitHook(void (*hook)(void));

// Opens a window that is never shown: only its picture, so drawing works and GetScreenWidth and
// IsWindowReady answer as for a window, while EndDrawing shows nothing, waits for nothing and gathers no
// input, and no display is needed. CloseWindow closes it. False if a window is open or the picture cannot be
// made.
bool InitUnshownWindow(int width, int height);

#endif // KORVANDEL_CORE_H
