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

// What was missing when the window was to open.
enum WindowFailure
{
    WINDOW_NO_DISPLAY, // SDL's video reached no display that shows anything (WarnNoDisplay said which)
    WINDOW_REFUSED,    // the system made no window
    WINDOW_NO_PICTURE  // the window was made, but the picture cannot be shown in it
};

// Writes into `text`, in a player's words, that the game titled `title` could not open its window, what
// failed and what the player can do. SDL's own wording stays in the log: on Windows it ends with whatever
// error the system noted last, which is often another call's and points the wrong way.
void DescribeNoWindow(const char *title, WindowFailure failure, char *text, size_t size);

// Shows DescribeNoWindow's text to the player who sees no log, through ShowFailure.
void ShowNoWindow(const char *title, WindowFailure failure);

// Each system's own (posix/display.cpp or windows/display.cpp):

// Leaves out the video drivers that cannot reach a display, where trying them anyway only prints errors
// that point the wrong way; SDL_VIDEODRIVER, when set, still decides. Call before SDL's video starts.
void PreferReachableVideoDrivers(void);

// Chooses what the window is made with where the display's default cannot show the picture through SDL's
// window surface (an X screen of 30-bit deep colour: x11.h), saying so in the log; nothing elsewhere. Call
// once SDL's video has started, before the window is made.
void PrepareWindowVisual(void);

// The whole scale the screen asks the window to open at (screen_scale.h): X11's Xft.dpi, Windows' monitor
// DPI; 1 on Wayland (whose buffers take the output's scale) and wherever nothing says.
int ScreenWholeScale(void);

// Whether the window is made resizable as it is made (a Wayland window's first size is then its tile's),
// or only once fitted to the screen (Windows reckons a resizable window's frame thicker than the one a
// desktop may draw around it, and would fit it a pixel too low).
bool ResizableFromTheStart(void);

// Writes into `text` which display was tried and what a player can do, for WarnNoDisplay.
void DescribeUnreachableDisplay(char *text, size_t size);

// Shows `text` to a player who may see no log (a program without a console) and waits for them to take
// note; nothing where the log already reaches them.
void ShowFailure(const char *title, const char *text);
