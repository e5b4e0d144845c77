// window_identity.cpp: the window's class, app_id and icon, matching the menu entry.
//
// SDL 2.26 has no hint for the class: its X11 driver takes WM_CLASS from SDL_VIDEO_X11_WMCLASS, its
// Wayland driver the app_id from SDL_VIDEO_WAYLAND_WMCLASS (then SDL_VIDEO_X11_WMCLASS), else both from the
// executable's name, which no menu entry is called. Both are read from the environment when
// SDL's video starts, so they are set there, in the game's own process, before it does.
//
// The icon is the one the menu entry installs, drawn at build time by the tool the game names into pixels
// compiled in here: no file is read for it at run time.

#include "window_identity.h"

#include <SDL.h>

namespace
{

const char *const MENU_ENTRY_ID = KORVANDEL_APP_ID; // as the game's build hands it over

constexpr int ICON_SIDE = KORVANDEL_ICON_SIDE; // as drawn at build time (platform/CMakeLists.txt)

const Uint8 ICON_RGBA[ICON_SIDE * ICON_SIDE * 4] = {
#include "window_icon_rgba.inc"
};

} // namespace

void NameWindowsAfterMenuEntry(void)
{
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", MENU_ENTRY_ID, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", MENU_ENTRY_ID, 0);
}

void SetGameIcon(SDL_Window *window)
{
    // SDL copies the pixels into the window's own property; the surface only lends them.
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom((void *)ICON_RGBA, ICON_SIDE, ICON_SIDE, 32,
                                                           ICON_SIDE * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr)
    {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}
