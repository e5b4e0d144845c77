// core.h: what the layer's own code, beyond raylib.h, asks of core.cpp.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

// Opens a window that is never shown: only its picture, so drawing works and GetScreenWidth and
// IsWindowReady answer as for a window, while EndDrawing shows nothing, waits for nothing and gathers no
// input, and no display is needed. CloseWindow closes it. False if a window is open or the picture cannot be
// made.
bool InitUnshownWindow(int width, int height);

#endif // KORVANDEL_CORE_H
