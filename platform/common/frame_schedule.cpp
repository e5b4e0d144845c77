// frame_schedule.cpp: absolute frame deadlines, so a late frame never shifts the ones after it.

#include "frame_schedule.h"

namespace
{

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int CATCH_UP_LIMIT_DIVISOR = 10; // more than a tenth of a second owed: start afresh
// One picture runs at most the frames a 30 Hz screen shows in one refresh, and one more for its jitter: a
// page starved of CPU then plays slower, as the desktop does, rather than in jumps of many frames.
constexpr int SLOWEST_PICTURE_RATE = 30;

// Starts the schedule at `nowNs` the first time it is asked about.
void StartIfNew(FrameSchedule *schedule, int64_t nowNs)
{
    if (!schedule->started)
    {
        schedule->started = true;
        schedule->startNs = nowNs;
        schedule->frames = 0;
    }
}

} // namespace

// Works out the deadline of the frame ending now (see frame_schedule.h).
int64_t NextFrameDeadline(FrameSchedule *schedule, int64_t nowNs)
{
    if (schedule->fps <= 0)
    {
        return nowNs;
    }
    StartIfNew(schedule, nowNs);
    schedule->frames++;
    const int64_t deadline = schedule->startNs + schedule->frames * NS_PER_SECOND / schedule->fps;
    if (nowNs - deadline > NS_PER_SECOND / schedule->fps)
    {
        schedule->startNs = nowNs;
        schedule->frames = 0;
        return nowNs;
    }
    return deadline;
}

// Hands out the frames the schedule has reached (see frame_schedule.h).
int FramesDue(FrameSchedule *schedule, int64_t nowNs)
{
    if (schedule->fps <= 0)
    {
        return 1;
    }
    StartIfNew(schedule, nowNs);
    const int64_t due =
        nowNs < schedule->startNs ? 1 : (nowNs - schedule->startNs) * schedule->fps / NS_PER_SECOND + 1;
    int64_t batch = due - schedule->frames;
    if (batch <= 0)
    {
        return 0;
    }
    const int64_t limit =
        schedule->fps / CATCH_UP_LIMIT_DIVISOR > 1 ? schedule->fps / CATCH_UP_LIMIT_DIVISOR : 1;
    if (batch > limit)
    {
        schedule->startNs = nowNs;
        schedule->frames = 0;
        batch = 1;
    }
    const int64_t most = schedule->fps / SLOWEST_PICTURE_RATE + 1;
    if (batch > most)
    {
        // The time the rest would have taken is let go: the last frame run is frame 0 of a new schedule.
        schedule->startNs = nowNs;
        schedule->frames = 1;
        return (int)most;
    }
    schedule->frames += batch;
    return (int)batch;
}
