// core.h: the part of core.cpp that its tests reach directly: the frame schedule EndDrawing follows, and
// the moment its wait begins.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

#include "pacer.h"

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FramePacer GetFramePacer(void);

// Has EndDrawing call `hook` each time the frame's wait for its deadline begins (nullptr: nothing), so a
// test can make an event arrive exactly while a frame waits.
void SetFrameWaitHook(void (*hook)(void));

#endif // KORVANDEL_CORE_H
