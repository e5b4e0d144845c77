// connection.cpp: the handlers of x11.h, Xlib's error handlers on the window's X connection.
//
// Xlib is SDL's: SDL loads it when it picks its X11 driver, and the game does not link it. Its two
// handler setters are looked up in the library already loaded, so nothing is loaded for a Wayland window
// and the game needs no X11 library of its own.

#include "system.h"
#include "x11.h"

#include "raylib.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

// The X11 driver's own state: the watched connection and the handlers found there.
struct X11Watch
{
    void (*finish)(void);
    bool closedFromOutside;
    Display *display; // the window's X connection, NULL when it is not an X11 window
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
    int (*sync)(Display *, Bool);
    XIOErrorHandler previousIOError;
    XErrorHandler previousError;
};

X11Watch x11 = {};

// The connection broke: Xlib would end the process as this returns, so end it here, the recording
// finished. Called on the frame loop's thread, inside the Xlib call that found the break.
int OnXConnectionBroken(Display *display)
{
    EndDisplayWait(); // nothing else may end the process meanwhile
    TraceLog(LOG_WARNING,
             "DISPLAY: The display went away: the connection to the X server at DISPLAY=\"%s\" broke",
             DisplayString(display));
    if (x11.finish != nullptr)
    {
        x11.finish();
    }
    _exit(1);
}

// An error about a window or a drawable means the window was destroyed from outside (requests on it come
// back as BadWindow, and its pictures as BadDrawable): the window closes. Others go to the handler before.
int OnXError(Display *display, XErrorEvent *error)
{
    if (display == x11.display && (error->error_code == BadWindow || error->error_code == BadDrawable))
    {
        if (!x11.closedFromOutside)
        {
            x11.closedFromOutside = true;
            TraceLog(LOG_WARNING, "DISPLAY: The window was closed from outside the game");
        }
        return 0;
    }
    return x11.previousError != nullptr ? x11.previousError(display, error) : 0;
}

} // namespace

// Installs both handlers where the window is an X11 one.
void WatchX11Connection(SDL_Window *window, void (*finish)(void))
{
    x11 = X11Watch{};
    x11.finish = finish;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return;
    }
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
    {
        return;
    }
    x11.setIOErrorHandler = (XIOErrorHandler(*)(XIOErrorHandler))dlsym(xlib, "XSetIOErrorHandler");
    x11.setErrorHandler = (XErrorHandler(*)(XErrorHandler))dlsym(xlib, "XSetErrorHandler");
    x11.sync = (int (*)(Display *, Bool))dlsym(xlib, "XSync");
    dlclose(xlib); // SDL keeps it loaded
    if (x11.setIOErrorHandler == nullptr || x11.setErrorHandler == nullptr || x11.sync == nullptr)
    {
        return;
    }
    x11.display = info.info.x11.display;
    x11.previousIOError = x11.setIOErrorHandler(OnXConnectionBroken);
    x11.previousError = x11.setErrorHandler(OnXError);
}

// Takes in the errors still on their way (the window's own destruction may bring some), then puts the
// handlers back.
void StopWatchingX11Connection(void)
{
    if (x11.display != nullptr)
    {
        x11.sync(x11.display, False);
        x11.setErrorHandler(x11.previousError);
        x11.setIOErrorHandler(x11.previousIOError);
    }
    x11 = X11Watch{};
}

// Set by the X error handler.
bool X11WindowClosedFromOutside(void)
{
    return x11.closedFromOutside;
}
