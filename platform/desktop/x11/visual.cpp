// visual.cpp: a 24- or 32-bit TrueColor visual for the window on a deep-colour X screen.
//
// AMD's, Intel's and NVIDIA's drivers can run an X screen at a default depth of 30 (10 bits a channel).
// SDL's window surface knows no pixel format for that visual, but every such screen offers 24- and 32-bit
// TrueColor visuals too, and X converts between them: the picture's 8 bits a channel lose nothing there.
// Xlib is SDL's, found already loaded, as connection.cpp finds it.

#include "screen_scale.h"
#include "x11.h"

#include "raylib.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <dlfcn.h>

namespace
{

constexpr int PICTURE_DEPTH = 24; // 8 bits a channel, as the picture has
constexpr int PADDED_DEPTH = 32;  // the same with a byte of alpha

struct Xlib
{
    Display *(*openDisplay)(const char *);
    int (*closeDisplay)(Display *);
    int (*defaultScreen)(Display *);
    int (*defaultDepth)(Display *, int);
    Status (*matchVisualInfo)(Display *, int, int, int, XVisualInfo *);
    char *(*resourceManagerString)(Display *);
};

// Xlib's few calls used here, from the library SDL loaded; false where it is not loaded.
bool FindXlib(Xlib *xlib)
{
    void *library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
    {
        return false;
    }
    xlib->openDisplay = (Display * (*)(const char *)) dlsym(library, "XOpenDisplay");
    xlib->closeDisplay = (int (*)(Display *))dlsym(library, "XCloseDisplay");
    xlib->defaultScreen = (int (*)(Display *))dlsym(library, "XDefaultScreen");
    xlib->defaultDepth = (int (*)(Display *, int))dlsym(library, "XDefaultDepth");
    xlib->matchVisualInfo =
        (Status(*)(Display *, int, int, int, XVisualInfo *))dlsym(library, "XMatchVisualInfo");
    xlib->resourceManagerString = (char *(*)(Display *))dlsym(library, "XResourceManagerString");
    dlclose(library); // SDL keeps it loaded
    return xlib->openDisplay != nullptr && xlib->closeDisplay != nullptr && xlib->defaultScreen != nullptr &&
           xlib->defaultDepth != nullptr && xlib->matchVisualInfo != nullptr &&
           xlib->resourceManagerString != nullptr;
}

} // namespace

void ChooseWindowVisual(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    Xlib xlib = {};
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0 || !FindXlib(&xlib))
    {
        return;
    }
    Display *display = xlib.openDisplay(nullptr); // the one SDL's driver opened: DISPLAY
    if (display == nullptr)
    {
        return;
    }
    const int screen = xlib.defaultScreen(display);
    const int depth = xlib.defaultDepth(display, screen);
    if (depth > PICTURE_DEPTH && depth != PADDED_DEPTH)
    {
        XVisualInfo found = {};
        if (xlib.matchVisualInfo(display, screen, PICTURE_DEPTH, TrueColor, &found) ||
            xlib.matchVisualInfo(display, screen, PADDED_DEPTH, TrueColor, &found))
        {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", (unsigned long)found.visualid);
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
            TraceLog(LOG_INFO,
                     "DISPLAY: The screen's default visual is %d-bit: the window uses the %d-bit TrueColor "
                     "visual %s",
                     depth, found.depth, id);
        }
        else
        {
            TraceLog(LOG_WARNING,
                     "DISPLAY: The screen's default visual is %d-bit, and it has no 24- or "
                     "32-bit TrueColor visual",
                     depth);
        }
    }
    xlib.closeDisplay(display);
}

float X11XftDpi(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    Xlib xlib = {};
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0 || !FindXlib(&xlib))
    {
        return 0.0f;
    }
    Display *display = xlib.openDisplay(nullptr);
    if (display == nullptr)
    {
        return 0.0f;
    }
    // The resources as the connection was opened: what xrdb, GNOME or KDE left on the root window.
    const float dpi = XftDpiOf(xlib.resourceManagerString(display));
    xlib.closeDisplay(display);
    return dpi;
}
