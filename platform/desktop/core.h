// core.h: the part of core.cpp that its tests reach directly: the frame schedule EndDrawing follows.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

#include "pacer.h"

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FramePacer GetFramePacer(void);

#endif // KORVANDEL_CORE_H
