// ending_signals_test.cpp: a request to end that the frame loop cannot take ends the process only while
// its thread waits on the display, never while the game's own code runs (a save of hs.txt, say).

#include "system.h"

#include "raylib.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

constexpr int64_t GAME_CODE_NS = 3000000000; // twice the grace before the process ends by itself
constexpr int64_t FOREVER_NS = 60000000000;  // a display that never answers

// What the process does just before it ends by itself.
void SayPromptExit(void)
{
    TraceLog(LOG_INFO, "ended while waiting on the display");
}

} // namespace

// SIGTERM, then game code far longer than the grace: the process outlives it, and ends as soon as it
// waits on the display.
TEST(EndingSignalsDeathTest, TheProcessEndsOnlyWhileItWaitsOnTheDisplay)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            CatchEndingSignals(SayPromptExit);
            raise(SIGTERM);
            TraceLog(LOG_INFO, "caught: %d", EndingSignalCaught() ? 1 : 0);
            SleepUntil(MonotonicNs() + GAME_CODE_NS); // the game's own code, holding the display lock
            TraceLog(LOG_INFO, "the game's own code ran to its end");
            BeginDisplayWait();
            SleepUntil(MonotonicNs() + FOREVER_NS);
            _exit(3);
        },
        testing::ExitedWithCode(0),
        "INFO: caught: 1\nINFO: the game's own code ran to its end\nINFO: ended while waiting on the "
        "display\n$");
}

// The frame loop that closes the window itself in time: the watch stops, and the process goes on.
TEST(EndingSignalsDeathTest, AWindowClosedInTimeLeavesTheProcessRunning)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            CatchEndingSignals(SayPromptExit);
            raise(SIGHUP);
            BeginDisplayWait();
            EndDisplayWait();
            ReleaseEndingSignals();
            SleepUntil(MonotonicNs() + GAME_CODE_NS);
            TraceLog(LOG_INFO, "still running");
            _exit(0);
        },
        testing::ExitedWithCode(0), "^INFO: still running\n$");
}
