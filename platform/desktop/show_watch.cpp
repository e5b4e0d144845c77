// show_watch.cpp: the watch over the window's showing (show_watch.h), a thread that waits on a semaphore.

#include "show_watch.h"
#include "desktop.h"

#include "raylib.h"

#include <SDL.h>

namespace
{

// Bounds the wait for the window with a second thread: BeginShowWatch starts it, and EndShowWatch
// wakes it through the semaphore in desktop.showWatch, then joins it.
constexpr Uint32 SHOW_WARNING_MS = 3000; // a window manager shows a window in well under a second
constexpr Uint32 SHOW_GIVE_UP_MS = 15000;

int WatchShowing(void *)
{
    if (SDL_SemWaitTimeout(desktop.showWatch.shown, SHOW_WARNING_MS) == 0)
    {
        return 0;
    }
    TraceLog(LOG_WARNING,
             "DISPLAY: The window manager has not shown the window after %u s: still waiting for it, up to "
             "%u s",
             (unsigned)(SHOW_WARNING_MS / 1000), (unsigned)(SHOW_GIVE_UP_MS / 1000));
    // The limit counts from the thread's start, so this waits only the remaining 15000 - 3000 =
    // 12000 ms.
    if (SDL_SemWaitTimeout(desktop.showWatch.shown, SHOW_GIVE_UP_MS - SHOW_WARNING_MS) == 0)
    {
        TraceLog(LOG_INFO, "DISPLAY: The window manager has shown the window");
        return 0;
    }
    TraceLog(LOG_WARNING,
             "DISPLAY: The window manager never showed the window: it does not answer (restarting it, or "
             "the desktop, may help)");
    TraceLog(LOG_FATAL, "Failed to initialize Graphic Device"); // ends the process
    return 1;
}

} // namespace

void BeginShowWatch(void)
{
    // Starts at zero, so the thread blocks until EndShowWatch posts; a post made before it waits
    // is kept.
    desktop.showWatch.shown = SDL_CreateSemaphore(0);
    // If the semaphore or the thread cannot be made, start-up goes on unwatched.
    desktop.showWatch.thread =
        desktop.showWatch.shown != nullptr ? SDL_CreateThread(WatchShowing, "show watch", nullptr) : nullptr;
}

void EndShowWatch(void)
{
    if (desktop.showWatch.thread != nullptr)
    {
        SDL_SemPost(desktop.showWatch.shown);
        // The thread must be done with the semaphore before it is destroyed below.
        SDL_WaitThread(desktop.showWatch.thread, nullptr);
    }
    if (desktop.showWatch.shown != nullptr)
    {
        SDL_DestroySemaphore(desktop.showWatch.shown);
    }
    // With the handles cleared, a repeated EndShowWatch does nothing.
    desktop.showWatch = DesktopShowWatch{};
}
