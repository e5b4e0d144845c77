// absent.cpp: built without Xlib's header, the game leaves an X connection to SDL and Xlib alone.

#include "x11.h"

void WatchX11Connection(SDL_Window *, void (*)(void)) {}

void StopWatchingX11Connection(void) {}

bool X11WindowClosedFromOutside(void)
{
    return false;
}

void ChooseWindowVisual(void) {}

float X11XftDpi(void)
{
    return 0.0f;
}
