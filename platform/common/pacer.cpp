// pacer.cpp: absolute frame deadlines, so a late frame never shifts the ones after it.

#include "pacer.h"

#include <ctime>

// Works out the deadline of the frame ending now (see pacer.h).
int64_t NextFrameDeadline(FramePacer *pacer, int64_t nowNs)
{
    if (pacer->fps <= 0)
    {
        return nowNs;
    }
    if (!pacer->started)
    {
        pacer->started = true;
        pacer->startNs = nowNs;
        pacer->frame = 0;
    }
    pacer->frame++;
    const int64_t deadline = pacer->startNs + pacer->frame * 1000000000 / pacer->fps;
    if (nowNs - deadline > 1000000000 / pacer->fps)
    {
        pacer->startNs = nowNs;
        pacer->frame = 0;
        return nowNs;
    }
    return deadline;
}

// Reads CLOCK_MONOTONIC.
int64_t MonotonicNs(void)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}
