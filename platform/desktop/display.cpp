// display.cpp: which display the window is opened on, and what a player is told when there is none.

#include "display.h"

#include "raylib.h"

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

void WarnNoDisplay(void)
{
    const char *x11 = Setting("DISPLAY");
    const char *wayland = Setting("WAYLAND_DISPLAY");
    if (x11 == nullptr && wayland == nullptr)
    {
        TraceLog(LOG_WARNING,
                 "DISPLAY: No display could be reached: neither DISPLAY nor WAYLAND_DISPLAY is set. "
                 "Start the game from a desktop session, or set DISPLAY to a running X server");
        return;
    }
    TraceLog(
        LOG_WARNING,
        "DISPLAY: No display could be reached at DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\". Check that this "
        "display server is running and that this user may use it",
        x11 != nullptr ? x11 : "", wayland != nullptr ? wayland : "");
}
