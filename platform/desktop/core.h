// core.h: the part of core.cpp that its tests reach directly: the frame schedule EndDrawing follows, and
// the window.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

#include "pacer.h"

struct SDL_Window;

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FramePacer GetFramePacer(void);

// The window InitWindow opened, or NULL.
SDL_Window *GetCoreWindow(void);

#endif // KORVANDEL_CORE_H
