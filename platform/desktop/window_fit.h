// window_fit.h: a window that fits the screen. Where the screen's usable area (less the frame a window
// manager puts around the window) is smaller than the picture, the window is the largest of the picture's
// proportions that fits, and shows the picture scaled (picture_scale.h); the game still draws the picture at
// its own size. Where the picture fits, the window is its size.

#ifndef KORVANDEL_WINDOW_FIT_H
#define KORVANDEL_WINDOW_FIT_H

#include "raylib.h"

struct SDL_Window;

struct WindowSize
{
    int w;
    int h;
};

// The largest size of the picture's proportions within a roomW x roomH room, and never larger than the
// picture itself.
WindowSize FitPicture(int pictureW, int pictureH, int roomW, int roomH);

// The size to open the window at, from the usable area of the display it opens on (SDL's video started).
WindowSize FirstWindowSize(int pictureW, int pictureH);

// Once the window is shown and its frame known: makes it smaller and centres it in the usable area if the
// window with its frame does not fit there; the window's size afterwards.
WindowSize FitWindowToScreen(SDL_Window *window, int pictureW, int pictureH);

// Whether a windowW x windowH window shows the picture scaled: it is the smaller size FitWindowToScreen
// chose. A window resized from outside (by a window manager that ignores its fixed size) to any other size
// shows the picture at its own size at the top-left instead.
bool ShowsScaled(int windowW, int windowH);

// The picture position shown at the window position (x, y), for the pointer.
Vector2 PicturePointAt(SDL_Window *window, int x, int y);

#endif // KORVANDEL_WINDOW_FIT_H
