// display.h: which display the window is opened on, and what a player is told when there is none.
#pragma once

// Leaves out SDL's Wayland driver when it cannot connect (no XDG_RUNTIME_DIR, and WAYLAND_DISPLAY names no
// socket path): trying it anyway only makes libwayland print an error of its own that points the wrong
// way. SDL_VIDEODRIVER, when set, still decides. Call before SDL's video starts.
void PreferReachableVideoDrivers(void);

// Logs, as LOG_WARNING, that no display could be reached: what was tried (the value of DISPLAY and
// WAYLAND_DISPLAY, or that neither is set) and what to do. The fatal line follows it.
void WarnNoDisplay(void);
