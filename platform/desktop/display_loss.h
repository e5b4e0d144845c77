// display_loss.h: the display going away under the window, said plainly, with the recording finished.
//
// On X11, Xlib calls an "I/O error" handler when the connection to the X server breaks (the server ended or
// was killed, the machine's session closed) and then ends the process itself with a line of its own; an
// error about the window itself (another program destroyed it) ends the process the same way. The handlers
// installed here say instead what happened: a broken connection runs `finish` (which finishes the
// recording) and ends the process with status 1; a window destroyed from outside asks for the window to
// close, as its close button does. On Wayland, SDL turns a lost compositor into a request to close, which
// SayIfDisplayWentAway tells apart from the close button. posix/display_loss.cpp asks each driver's folder
// (x11/, wayland/: CMake builds each where its headers are found); on Windows nothing is watched.

#ifndef KORVANDEL_DISPLAY_LOSS_H
#define KORVANDEL_DISPLAY_LOSS_H

#include <SDL.h>

// Installs the handlers for the window's display connection, once the window is open.
void WatchDisplayConnection(SDL_Window *window, void (*finish)(void));

// Puts back the handlers found, once the window is destroyed and before its connection goes. It waits on
// the display: call it while a DisplayWait lives (system.h).
void StopWatchingDisplayConnection(void);

// Whether the window was destroyed from outside the game since the watch began; said in the log once.
bool WindowClosedFromOutside(void);

// Says in the log, once, when the window's connection to its display is broken (on Wayland: the
// compositor went away), so that a request to close that came of it is not taken for the close button.
// Called when SDL reports a request to close.
void SayIfDisplayWentAway(void);

#endif // KORVANDEL_DISPLAY_LOSS_H
