// system.h: what the desktop backend needs of the operating system, as a few plain functions.
//
// Files and the write signals held around the layer's own writes are os/'s (os/files.h, os/held_signals.h);
// everything else of the desktop backend goes through SDL, libmpg123, libpng, giflib and the C library.
// posix/system.cpp implements these for Linux and the other POSIX systems, windows/system.cpp for Windows;
// CMake builds one.

#ifndef KORVANDEL_SYSTEM_H
#define KORVANDEL_SYSTEM_H

#include <cstdint>

// The time on the system's monotonic clock in nanoseconds (it never jumps with the wall clock).
int64_t MonotonicNs(void);

// Sleeps until the monotonic time `deadlineNs` (at once if it has passed), resuming after signals: an
// absolute wait, so the time spent getting here does not add to it.
void SleepUntil(int64_t deadlineNs);

// Opens the null device on each of standard input, output and error that is closed, so no file or
// connection opened later takes its place (the display connection on standard output would receive the
// log lines). Called before anything else opens a file.
void OpenClosedStandardDescriptors(void);

// From CatchEndingSignals until ReleaseEndingSignals, a request to end (SIGHUP: the terminal closed, the
// user logged out; SIGTERM; SIGINT) is noted for EndingSignalCaught rather than ending the process at
// once, so the window closes as after Escape and a recording is finished. Where something already decided
// what a signal does (nohup ignores a hang-up), that stays. The calling thread then holds the layer's
// display lock, letting go of it only while a DisplayWait lives, around each call that may wait on the
// display server. Should the window still be open a moment after the request (the display
// server stopped, say), and the thread be waiting on the display, `beforeForcedExit` runs on another thread,
// holding the lock, and the process exits with status 0: the game's own code never runs while it waits
// on the display, so a save of its files is never cut short. BeginDisplayWait and EndDisplayWait are
// DisplayWait's halves (and the X11 handler's, which ends the process itself); a second Begin, or an End
// without a Begin, does nothing.
void CatchEndingSignals(void (*beforeForcedExit)(void));
bool EndingSignalCaught(void);
void ReleaseEndingSignals(void);
void BeginDisplayWait(void);
void EndDisplayWait(void);

// Lets go of the display lock for as long as it lives: one wraps each call that may wait on the display.
struct DisplayWait
{
    DisplayWait()
    {
        BeginDisplayWait();
    }
    ~DisplayWait()
    {
        EndDisplayWait();
    }
    DisplayWait(const DisplayWait &) = delete;
    DisplayWait &operator=(const DisplayWait &) = delete;
};

#endif // KORVANDEL_SYSTEM_H
