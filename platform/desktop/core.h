// core.h: the parts of core.cpp that its tests reach directly: the frame schedule EndDrawing follows, the
// window, and the moment the frame's wait begins.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

#include "pacer.h"

struct SDL_Window;

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FramePacer GetFramePacer(void);

// The window InitWindow opened, or NULL.
SDL_Window *GetCoreWindow(void);

// Has EndDrawing call `hook` each time the frame's wait for its deadline begins (nullptr: nothing), so a
// test can make an event arrive exactly while a frame waits.
void SetFrameWaitHook(void (*hook)(void));

#endif // KORVANDEL_CORE_H
