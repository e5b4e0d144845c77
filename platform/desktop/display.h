// display.h: which display the window is opened on, and what a player is told when there is none.
//
// display.cpp says it the same on every system; what differs (which drivers a desktop can reach, how a
// system names its display, how a player who has no terminal is told) is in posix/display.cpp (X11 and
// Wayland) and windows/display.cpp, one of which CMake builds.
#pragma once

#include <cstddef>

// Every system's (display.cpp):

// Logs, as LOG_WARNING, that no display could be reached: that SDL_VIDEODRIVER asks for a video driver
// this SDL does not have, or else what was tried (the system's display) and what to do. The fatal line
// follows it.
void WarnNoDisplay(void);

// Tells the player who sees no log that the window could not be opened: the fatal line that follows, SDL's
// reason `why` (or SDL's last error when nullptr) and what WarnNoDisplay said, shown by ShowFailure.
void ShowNoWindow(const char *title, const char *why);

// Each system's own (posix/display.cpp or windows/display.cpp):

// Leaves out the video drivers that cannot reach a display, where trying them anyway only prints errors
// that point the wrong way; SDL_VIDEODRIVER, when set, still decides. Call before SDL's video starts.
void PreferReachableVideoDrivers(void);

// Writes into `text` which display was tried and what a player can do, for WarnNoDisplay.
void DescribeUnreachableDisplay(char *text, size_t size);

// Shows `text` to a player who may see no log (a program without a console) and waits for them to take
// note; nothing where the log already reaches them.
void ShowFailure(const char *title, const char *text);
