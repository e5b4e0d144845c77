// display_loss.cpp: on Windows the window's display is the system's own and cannot go away under
// it; a window closed from outside arrives as the close button's message, which SDL already reports.

#include "display_loss.h"

void WatchDisplayConnection(SDL_Window *, void (*)(void)) {}

void StopWatchingDisplayConnection(void) {}

bool WindowClosedFromOutside(void)
{
    return false;
}

void SayIfDisplayWentAway(void) {}
