// show_watch.cpp: the watch over the window's showing (show_watch.h), a thread that waits on a semaphore.

#include "show_watch.h"

#include "raylib.h"

#include <SDL.h>

namespace
{

constexpr Uint32 SHOW_WARNING_MS = 3000; // a window manager shows a window in well under a second
constexpr Uint32 SHOW_GIVE_UP_MS = 15000;

struct ShowWatch
{
    SDL_sem *shown;
    SDL_Thread *thread;
};

ShowWatch watch = {};

int WatchShowing(void *)
{
    if (SDL_SemWaitTimeout(watch.shown, SHOW_WARNING_MS) == 0)
    {
        return 0;
    }
    TraceLog(LOG_WARNING,
             "DISPLAY: The window manager has not shown the window after %u s: still waiting for it, up to "
             "%u s",
             (unsigned)(SHOW_WARNING_MS / 1000), (unsigned)(SHOW_GIVE_UP_MS / 1000));
    if (SDL_SemWaitTimeout(watch.shown, SHOW_GIVE_UP_MS - SHOW_WARNING_MS) == 0)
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
    watch.shown = SDL_CreateSemaphore(0);
    watch.thread = watch.shown != nullptr ? SDL_CreateThread(WatchShowing, "show watch", nullptr) : nullptr;
}

void EndShowWatch(void)
{
    if (watch.thread != nullptr)
    {
        SDL_SemPost(watch.shown);
        SDL_WaitThread(watch.thread, nullptr);
    }
    if (watch.shown != nullptr)
    {
        SDL_DestroySemaphore(watch.shown);
    }
    watch = ShowWatch{};
}
