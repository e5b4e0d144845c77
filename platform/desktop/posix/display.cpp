// display.cpp: the X11 and Wayland desktops' displays (see display.h).

#include "display.h"
#include "screen_scale.h"
#include "x11.h"

#include <SDL.h>

namespace
{

// An environment variable's value, or nullptr when it is unset or empty.
const char *Setting(const char *name)
{
    const char *value = SDL_getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

// X11's deep-colour screens need a visual of their own; Wayland's buffers are the picture's own format.
void PrepareWindowVisual(void)
{
    ChooseWindowVisual();
}

bool ResizableFromTheStart(void)
{
    return true;
}

// GNOME and KDE say an X11 screen's scale in Xft.dpi.
int ScreenWholeScale(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "x11") == 0 ? WholeScaleOfDpi(X11XftDpi()) : 1;
}

// Leaves out SDL's Wayland driver when it cannot connect (no XDG_RUNTIME_DIR, and WAYLAND_DISPLAY names no
// socket path): trying it anyway only makes libwayland print an error of its own that points the wrong way.

void PreferReachableVideoDrivers(void)
{
    const char *wayland = Setting("WAYLAND_DISPLAY");
    const bool waylandReachable =
        Setting("XDG_RUNTIME_DIR") != nullptr || (wayland != nullptr && wayland[0] == '/');
    if (!waylandReachable)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
}

// The value of DISPLAY and WAYLAND_DISPLAY, or that neither is set.
void DescribeUnreachableDisplay(char *text, size_t size)
{
    const char *x11 = Setting("DISPLAY");
    const char *wayland = Setting("WAYLAND_DISPLAY");
    if (x11 == nullptr && wayland == nullptr)
    {
        SDL_snprintf(
            text, size,
            "DISPLAY: No display could be reached: neither DISPLAY nor WAYLAND_DISPLAY is set. Start "
            "the game from a desktop session, or set DISPLAY to a running X server");
        return;
    }
    SDL_snprintf(text, size,
                 "DISPLAY: No display could be reached at DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\". Check that "
                 "this display server is running and that this user may use it",
                 x11 != nullptr ? x11 : "", wayland != nullptr ? wayland : "");
}

// The log reaches the terminal the game was started from, or the session's journal.
void ShowFailure(const char *, const char *) {}
