// x11.h: what this folder adds to SDL's X11 driver: the window's X connection watched, so that a server
// that goes away, or a window destroyed from outside, is said plainly rather than ending the process in
// Xlib's own words.
//
// On X11, Xlib calls an "I/O error" handler when the connection to the X server breaks (the server ended or
// was killed, the machine's session closed) and then ends the process itself with a line of its own; an
// error about the window itself (another program destroyed it) ends the process the same way. The handlers
// installed here say instead what happened. CMake builds this folder where Xlib's header is found;
// elsewhere x11/absent.cpp watches nothing.

#ifndef KORVANDEL_X11_H
#define KORVANDEL_X11_H

#include <SDL.h>

// Installs Xlib's handlers where the window is an X11 one: a broken connection runs `finish` (which
// finishes the recording) and ends the process with status 1; a window destroyed from outside is noted.
void WatchX11Connection(SDL_Window *window, void (*finish)(void));

// Takes in the errors still on their way, then puts back the handlers found (nothing when none were put).
void StopWatchingX11Connection(void);

// Whether the window was destroyed from outside since the watch began; said in the log once.
bool X11WindowClosedFromOutside(void);

// Where SDL's video is its X11 driver and the screen's default visual is deeper than 24 bits (a 30-bit
// deep-colour screen: SDL knows no pixel format for it), asks SDL to make the window with a 24-bit
// TrueColor visual, else a 32-bit one, and logs a LOG_INFO line naming it. Nothing elsewhere. Call after
// SDL's video has started and before the window is made.
void ChooseWindowVisual(void);

// The Xft.dpi resource of the X screen (the root window's RESOURCE_MANAGER), which GNOME and KDE set from
// their scale (192 at 2); 0 where it is not set or SDL's video is not X11's.
float X11XftDpi(void);

#endif // KORVANDEL_X11_H
