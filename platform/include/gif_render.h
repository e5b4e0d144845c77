// gif_render.h: beyond raylib's API, one thing of the layer's own desktop backend: the game's frames drawn
// with no window (and no display) into an animated GIF, as fast as they can be drawn. The build defines
// KORVANDEL_GIF_RENDER where the backend has it; real raylib and the web build do not.

#ifndef KORVANDEL_GIF_RENDER_H
#define KORVANDEL_GIF_RENDER_H

#include <stdint.h>

// Opens a window that is never shown, width x height, and a GIF recording into the file at path (made, or
// emptied if there is one). Drawing calls then paint its picture; EndDrawing shows nothing and waits for
// nothing. False, with a WARNING saying why, if either cannot be.
bool BeginGifRender(const char *path, int width, int height);

// Hands the recording the frame just drawn, frame `frame` (from 0) of a game at `fps` frames a second:
// the GIF keeps the frames of its own rate (one each 25 ms of the game's time).
void RenderGifFrame(int64_t frame, int fps);

// Finishes the GIF after `frames` frames and closes the window: true if the file was written whole (else it
// is removed).
bool EndGifRender(int64_t frames, int fps);

#endif // KORVANDEL_GIF_RENDER_H
