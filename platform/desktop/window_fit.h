// window_fit.h: a window that fits the screen. On a high-density screen (screen_scale.h) the window is the
// largest whole multiple of the picture that the scale asks for and the screen's usable area holds (less
// the frame a window manager puts around the window); where even the picture's own size does not fit, the
// largest of the picture's proportions that fits. Whatever size the window then has (also a full screen,
// a tile, a maximised window), it shows the picture at its place (picture_place.h); the game still draws
// the picture at its own size.

#ifndef KORVANDEL_WINDOW_FIT_H
#define KORVANDEL_WINDOW_FIT_H

#include "picture_place.h"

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

// The picture's place in the window as it is now, in device pixels (window_fit.cpp says how many a window
// pixel has: a Wayland buffer's scale).
PicturePlace WindowPicturePlace(SDL_Window *window);

// The picture position shown at the window position (x, y), for the pointer.
Vector2 PicturePointAt(SDL_Window *window, int x, int y);

#endif // KORVANDEL_WINDOW_FIT_H
