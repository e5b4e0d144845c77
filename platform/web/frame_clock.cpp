// frame_clock.cpp: batches of game frames per animation frame, on an absolute schedule.

#include "frame_clock.h"

namespace
{

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int CATCH_UP_LIMIT_DIVISOR = 10; // at most a tenth of a second of frames in one batch

} // namespace

// Hands out the frames the clock has reached (see frame_clock.h).
int FramesToRun(FrameClock *clock, int64_t nowNs)
{
    if (clock->fps <= 0)
    {
        return 1;
    }
    if (!clock->started)
    {
        clock->started = true;
        clock->startNs = nowNs;
        clock->framesDone = 0;
    }
    // Frame k is due once nowNs reaches startNs + k / fps, frame 0 at the start itself.
    const int64_t due =
        nowNs < clock->startNs ? 1 : (nowNs - clock->startNs) * clock->fps / NS_PER_SECOND + 1;
    int64_t batch = due - clock->framesDone;
    if (batch <= 0)
    {
        return 0;
    }
    const int64_t limit = clock->fps / CATCH_UP_LIMIT_DIVISOR > 1 ? clock->fps / CATCH_UP_LIMIT_DIVISOR : 1;
    if (batch > limit)
    {
        clock->startNs = nowNs;
        clock->framesDone = 0;
        batch = 1;
    }
    clock->framesDone += batch;
    return (int)batch;
}
