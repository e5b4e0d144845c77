// display_loss.cpp: the handlers of display_loss.h, for X11 (Xlib's error handlers) and Wayland.
//
// Xlib is SDL's: SDL loads it when it picks its X11 driver, and the game does not link it. Its two
// handler setters are looked up in the library already loaded, so nothing is loaded for a Wayland window
// and the game needs no X11 library of its own.

#include "display_loss.h"
#include "system.h"

#include "raylib.h"

#include <SDL_syswm.h>

#ifdef KORVANDEL_X11
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#endif
#ifdef KORVANDEL_WAYLAND
#include <wayland-client.h>
#endif

namespace
{

struct DisplayWatch
{
    SDL_Window *window;
    void (*finish)(void);
    bool closedFromOutside;
    bool wentAwaySaid;
#ifdef KORVANDEL_X11
    Display *display; // the window's X connection, NULL when it is not an X11 window
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
    int (*sync)(Display *, Bool);
    XIOErrorHandler previousIOError;
    XErrorHandler previousError;
#endif
};

DisplayWatch watch = {};

#ifdef KORVANDEL_X11

// The connection broke: Xlib would end the process as this returns, so end it here, the recording
// finished. Called on the frame loop's thread, inside the Xlib call that found the break.
int OnXConnectionBroken(Display *display)
{
    EndDisplayWait(); // nothing else may end the process meanwhile
    TraceLog(LOG_WARNING,
             "DISPLAY: The display went away: the connection to the X server at DISPLAY=\"%s\" broke",
             DisplayString(display));
    if (watch.finish != nullptr)
    {
        watch.finish();
    }
    _exit(1);
}

// An error about a window or a drawable means the window was destroyed from outside (requests on it come
// back as BadWindow, and its pictures as BadDrawable): the window closes. Others go to the handler before.
int OnXError(Display *display, XErrorEvent *error)
{
    if (display == watch.display && (error->error_code == BadWindow || error->error_code == BadDrawable))
    {
        if (!watch.closedFromOutside)
        {
            watch.closedFromOutside = true;
            TraceLog(LOG_WARNING, "DISPLAY: The window was closed from outside the game");
        }
        return 0;
    }
    return watch.previousError != nullptr ? watch.previousError(display, error) : 0;
}

// Installs both handlers where the window is an X11 one.
void WatchX11(const SDL_SysWMinfo &info)
{
    if (info.subsystem != SDL_SYSWM_X11)
    {
        return;
    }
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
    {
        return;
    }
    watch.setIOErrorHandler = (XIOErrorHandler(*)(XIOErrorHandler))dlsym(xlib, "XSetIOErrorHandler");
    watch.setErrorHandler = (XErrorHandler(*)(XErrorHandler))dlsym(xlib, "XSetErrorHandler");
    watch.sync = (int (*)(Display *, Bool))dlsym(xlib, "XSync");
    dlclose(xlib); // SDL keeps it loaded
    if (watch.setIOErrorHandler == nullptr || watch.setErrorHandler == nullptr || watch.sync == nullptr)
    {
        return;
    }
    watch.display = info.info.x11.display;
    watch.previousIOError = watch.setIOErrorHandler(OnXConnectionBroken);
    watch.previousError = watch.setErrorHandler(OnXError);
}

// Takes in the errors still on their way (the window's own destruction may bring some), then puts the
// handlers back.
void StopWatchingX11(void)
{
    if (watch.display == nullptr)
    {
        return;
    }
    watch.sync(watch.display, False);
    watch.setErrorHandler(watch.previousError);
    watch.setIOErrorHandler(watch.previousIOError);
}

#else

void WatchX11(const SDL_SysWMinfo &) {}

void StopWatchingX11(void) {}

#endif

// Whether the window's Wayland connection has failed.
bool WaylandConnectionBroken(void)
{
#ifdef KORVANDEL_WAYLAND
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return watch.window != nullptr && SDL_GetWindowWMInfo(watch.window, &info) &&
           info.subsystem == SDL_SYSWM_WAYLAND && wl_display_get_error(info.info.wl.display) != 0;
#else
    return false;
#endif
}

} // namespace

// Notes the window, and installs Xlib's handlers for an X11 one.
void WatchDisplayConnection(SDL_Window *window, void (*finish)(void))
{
    watch = DisplayWatch{};
    watch.window = window;
    watch.finish = finish;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info))
    {
        WatchX11(info);
    }
}

// Puts back what WatchDisplayConnection found.
void StopWatchingDisplayConnection(void)
{
    StopWatchingX11();
    watch = DisplayWatch{};
}

// Set by the X error handler.
bool WindowClosedFromOutside(void)
{
    return watch.closedFromOutside;
}

// Asks the Wayland connection; an X11 connection that breaks never gets here.
bool DisplayWentAway(void)
{
    if (!watch.wentAwaySaid && WaylandConnectionBroken())
    {
        watch.wentAwaySaid = true;
        TraceLog(LOG_WARNING,
                 "DISPLAY: The display went away: the connection to the Wayland compositor broke");
    }
    return watch.wentAwaySaid;
}
