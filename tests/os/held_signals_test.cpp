// The write signals held around one's own writes: what the writes raised is taken back, what the program
// had waiting before stays waiting, and the thread's mask is as it was. Windows raises neither signal.

#include "os/held_signals.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace
{

// Whether the signal waits on this thread or the process.
bool Waiting(int signal)
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// Whether this thread blocks the signal.
bool Blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

} // namespace

TEST(HeldSignals, WhatTheWritesRaisedIsTakenBackAndTheMaskRestored)
{
    for (const int signal : {SIGPIPE, SIGXFSZ})
    {
        SCOPED_TRACE(signal);
        const HeldSignals held = HoldWriteSignals();
        EXPECT_TRUE(Blocked(signal));
        raise(signal); // as a write into a closed pipe or past the size limit raises it: on this thread
        EXPECT_TRUE(Waiting(signal));
        ReleaseWriteSignals(&held);
        EXPECT_FALSE(Waiting(signal));
        EXPECT_FALSE(Blocked(signal));
    }
}

TEST(HeldSignals, ASignalWaitingBeforeTheHoldIsTheProgramsAndStays)
{
    sigset_t fileSize;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &fileSize, &before);
    raise(SIGXFSZ);
    const HeldSignals held = HoldWriteSignals();
    ReleaseWriteSignals(&held);
    EXPECT_TRUE(Waiting(SIGXFSZ));
    EXPECT_TRUE(Blocked(SIGXFSZ)); // blocked by the program, so still blocked
    const timespec now = {};
    sigtimedwait(&fileSize, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

#else

TEST(HeldSignals, NothingIsHeldOnWindows)
{
    const HeldSignals held = HoldWriteSignals();
    EXPECT_FALSE(held.held);
    ReleaseWriteSignals(&held);
}

#endif
