// display_loss.cpp: the display going away under an X11 or a Wayland window (display_loss.h), each
// driver's own way: Xlib's handlers (x11/), the Wayland connection's error (wayland/).

#include "display_loss.h"
#include "wayland.h"
#include "x11.h"

#include "raylib.h"

namespace
{

struct DisplayWatch
{
    SDL_Window *window;
    bool wentAwaySaid;
};

DisplayWatch watch = {};

} // namespace

// Notes the window, and installs Xlib's handlers for an X11 one.
void WatchDisplayConnection(SDL_Window *window, void (*finish)(void))
{
    watch = DisplayWatch{window, false};
    WatchX11Connection(window, finish);
}

// Puts back what WatchDisplayConnection found.
void StopWatchingDisplayConnection(void)
{
    StopWatchingX11Connection();
    watch = DisplayWatch{};
}

// Set by the X error handler.
bool WindowClosedFromOutside(void)
{
    return X11WindowClosedFromOutside();
}

// Asks the Wayland connection; an X11 connection that breaks never gets here.
void SayIfDisplayWentAway(void)
{
    if (!watch.wentAwaySaid && WaylandConnectionBroken(watch.window))
    {
        watch.wentAwaySaid = true;
        TraceLog(LOG_WARNING,
                 "DISPLAY: The display went away: the connection to the Wayland compositor broke");
    }
}
