// posix/held_signals.cpp: SIGPIPE and SIGXFSZ blocked on one thread around its own writes (held_signals.h).

#include "os/held_signals.h"

#ifndef KORVANDEL_OS_SIGNALS

// The page raises no signals: nothing to hold, and no signal code in the page.
HeldSignals HoldWriteSignals(void)
{
    return HeldSignals{};
}

// Nothing was held.
void ReleaseWriteSignals(const HeldSignals *) {}

#else

#include <pthread.h>
#include <time.h>

static const int WRITE_SIGNALS[] = {SIGPIPE, SIGXFSZ};

// Blocks the write signals and notes which of them were already waiting.
HeldSignals HoldWriteSignals(void)
{
    HeldSignals held = {};
    sigset_t writeSignals;
    sigemptyset(&writeSignals);
    for (const int signal : WRITE_SIGNALS)
    {
        sigaddset(&writeSignals, signal);
    }
    held.held = pthread_sigmask(SIG_BLOCK, &writeSignals, &held.previousMask) == 0;
    if (held.held && sigpending(&held.pendingAtHold) != 0)
    {
        sigemptyset(&held.pendingAtHold);
    }
    return held;
}

// Takes back what the writes raised (a write raises its signal on the writing thread), then unblocks.
void ReleaseWriteSignals(const HeldSignals *held)
{
    if (!held->held)
    {
        return;
    }
    sigset_t pending;
    if (sigpending(&pending) == 0)
    {
        for (const int signal : WRITE_SIGNALS)
        {
            if (sigismember(&pending, signal) == 1 && sigismember(&held->pendingAtHold, signal) != 1)
            {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                const timespec now = {};
                sigtimedwait(&one, nullptr, &now);
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &held->previousMask, nullptr);
}

#endif
