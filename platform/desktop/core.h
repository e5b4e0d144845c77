// core.h: the parts of core.cpp that its tests reach directly: frame deadlines and the random generator.

#ifndef KORVANDEL_CORE_H
#define KORVANDEL_CORE_H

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

// The schedule EndDrawing paces frames to, as SetTargetFPS, InitWindow and CloseWindow left it.
FramePacer GetFramePacer(void);

// Restarts the random generator from a known seed, so a test can reproduce a run.
void SeedRandom(uint64_t seed);

#endif // KORVANDEL_CORE_H
