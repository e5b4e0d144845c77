// pacer.h: the frame schedule every backend paces its frames to, and the clock it runs on.

#ifndef KORVANDEL_PACER_H
#define KORVANDEL_PACER_H

#include <cstdint>

// The frame schedule: frame k of a schedule is due at startNs + k / fps seconds, computed from k rather
// than by adding rounded periods, so the schedule never drifts.
struct FramePacer
{
    int fps;         // 0 or less: no pacing
    bool started;    // false until the first frame of a schedule ends
    int64_t startNs; // CLOCK_MONOTONIC time the schedule counts from
    int64_t frame;   // frames ended in this schedule
};

// The deadline the frame ending at `nowNs` waits for. Starts the schedule on its first call; when the
// frame is more than a whole period late, restarts it from now (deadline now: no rush to catch up).
int64_t NextFrameDeadline(FramePacer *pacer, int64_t nowNs);

// The time on CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs(void);

#endif // KORVANDEL_PACER_H
