// connection.cpp: whether a Wayland window's compositor went away. SDL turns a lost compositor into a
// request to close; the connection's error tells it apart from the close button.

#include "wayland.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

// Asks the window's display connection for its error.
bool WaylandConnectionBroken(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND &&
           wl_display_get_error(info.info.wl.display) != 0;
}
