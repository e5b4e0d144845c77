// window_identity.cpp: on Windows the window's identity is the program's own. SDL's window class
// takes the icon of the executable's resources, and the task bar groups windows by the executable.

#include "window_identity.h"

void NameWindowsAfterMenuEntry(void) {}

void SetGameIcon(SDL_Window *) {}
