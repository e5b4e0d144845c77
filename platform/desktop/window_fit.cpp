// window_fit.cpp: the window's size on a screen too short (or narrow) for the picture.
//
// SDL knows the display's usable area (the work area, without panels and docks) before the window opens,
// but the window manager's frame only once the window is shown: X11 window managers announce it in
// _NET_FRAME_EXTENTS, which SDL reads as its events come in. So the window opens at the size the usable
// area allows, and shrinks once more if its title bar then leaves it too little. SDL 2.26 on Wayland knows
// neither the usable area (it reports the whole output) nor a frame, so there the window fits the output.

#include "window_fit.h"
#include "display.h"
#include "picture_scale.h"
#include "system.h"
#include "wayland.h"

#include <SDL.h>

namespace
{

constexpr int64_t FRAME_WAIT_NS = 100'000'000; // how long a short screen waits for the frame's size
constexpr int FRAME_POLL_MS = 5;
// A frame's largest likely height: a screen with this much room to spare needs no wait for the frame.
constexpr int LARGEST_FRAME = 80;

// Whether SDL's video is one of its invisible drivers (offscreen, dummy: the headless tests'), which have
// a display of some size but no screen to fit.
bool Invisible(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

// The usable area of the display the window is on (of the first display before there is a window).
SDL_Rect UsableArea(SDL_Window *window)
{
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_Rect usable = {0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
    {
        usable = SDL_Rect{0, 0, 0, 0};
    }
    return usable;
}

struct Frame
{
    int top, left, bottom, right;
};

// The window manager's frame around the window: waits a little for it where it matters (a short screen)
// and the driver can tell it at all; none where it cannot be known.
Frame WindowFrame(SDL_Window *window, const SDL_Rect &usable, int pictureW, int pictureH)
{
    Frame frame = {0, 0, 0, 0};
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    {
        return Frame{0, 0, 0, 0}; // this driver never knows it
    }
    const bool roomy = usable.w >= pictureW + LARGEST_FRAME && usable.h >= pictureH + LARGEST_FRAME;
    const int64_t deadline = MonotonicNs() + FRAME_WAIT_NS;
    while (!roomy && frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0 &&
           MonotonicNs() < deadline)
    {
        SDL_Delay(FRAME_POLL_MS);
        SDL_PumpEvents(); // reads the frame's property as it comes
        SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right);
    }
    return frame;
}

} // namespace

WindowSize FitPicture(int pictureW, int pictureH, int roomW, int roomH)
{
    if (roomW >= pictureW && roomH >= pictureH)
    {
        return WindowSize{pictureW, pictureH};
    }
    roomW = SDL_max(roomW, 1);
    roomH = SDL_max(roomH, 1);
    // The side that runs out first sets the scale; the other follows, rounded down so that it fits too.
    if ((int64_t)roomW * pictureH <= (int64_t)roomH * pictureW)
    {
        return WindowSize{roomW, SDL_max((int)((int64_t)roomW * pictureH / pictureW), 1)};
    }
    return WindowSize{SDL_max((int)((int64_t)roomH * pictureW / pictureH), 1), roomH};
}

WindowSize FirstWindowSize(int pictureW, int pictureH)
{
    const SDL_Rect usable = UsableArea(nullptr);
    if (usable.w <= 0 || usable.h <= 0 || Invisible())
    {
        return WindowSize{pictureW, pictureH};
    }
    const int whole = LargestWholeScale(pictureW, pictureH, usable.w, usable.h, ScreenWholeScale());
    if (whole >= 1)
    {
        return WindowSize{whole * pictureW, whole * pictureH};
    }
    return FitPicture(pictureW, pictureH, usable.w, usable.h);
}

WindowSize FitWindowToScreen(SDL_Window *window, int pictureW, int pictureH)
{
    WindowSize size = {0, 0};
    SDL_GetWindowSize(window, &size.w, &size.h);
    const SDL_Rect usable = UsableArea(window);
    if (usable.w <= 0 || usable.h <= 0 || Invisible())
    {
        return size;
    }
    const Frame frame = WindowFrame(window, usable, size.w, size.h);
    const int roomW = usable.w - frame.left - frame.right;
    const int roomH = usable.h - frame.top - frame.bottom;
    // A high-density window that its frame leaves too little room for steps down a whole multiple at a time.
    const int wanted = SDL_max(size.w / pictureW, 1);
    const int whole = LargestWholeScale(pictureW, pictureH, roomW, roomH, wanted);
    const WindowSize fits = whole >= 1 ? WindowSize{whole * pictureW, whole * pictureH}
                                       : FitPicture(pictureW, pictureH, roomW, roomH);
    if (fits.w >= size.w && fits.h >= size.h)
    {
        return size;
    }
    SDL_SetWindowSize(window, fits.w, fits.h);
    // Centred in the usable area, frame and all; SDL places the window's inside, the frame around it.
    const int x = usable.x + frame.left + (roomW - fits.w) / 2;
    const int y = usable.y + frame.top + (roomH - fits.h) / 2;
    SDL_SetWindowPosition(window, x, y);
    return fits;
}

PicturePlace WindowPicturePlace(SDL_Window *window)
{
    const PictureView picture = GetPictureView();
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    const int scale = WaylandBufferScale();
    return PlacePicture(picture.width, picture.height, windowW * scale, windowH * scale);
}

Vector2 PicturePointAt(SDL_Window *window, int x, int y)
{
    const PictureView picture = GetPictureView();
    const int scale = WaylandBufferScale();
    return PicturePointIn(WindowPicturePlace(window), picture.width, picture.height, x * scale, y * scale);
}
