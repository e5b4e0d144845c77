// frame_schedule.h: the one frame schedule every backend paces its frames to.
//
// Frame k of a schedule is due at startNs + k / fps seconds, computed from k rather than by adding rounded
// periods, so the schedule never drifts. A backend asks it one of two questions: the desktop, whose frame
// ends by waiting, asks when the next frame is due; the web, which may only show a picture when the
// browser paints, asks how many frames are due by the time an animation frame starts, and runs them all.

#ifndef KORVANDEL_FRAME_SCHEDULE_H
#define KORVANDEL_FRAME_SCHEDULE_H

#include <cstdint>

struct FrameSchedule
{
    int fps;         // 0 or less: no pacing
    bool started;    // false until the first frame of a schedule is asked about
    int64_t startNs; // when frame 0 of this schedule was due, on the backend's monotonic clock
    int64_t frames;  // frames of this schedule ended (or handed out) so far
};

// The deadline the frame ending at `nowNs` waits for: the moment the next frame is due. Starts the
// schedule on its first call; when the frame is more than a whole period late, restarts it from now
// (deadline now: no rush to catch up). No pacing: `nowNs`.
int64_t NextFrameDeadline(FrameSchedule *schedule, int64_t nowNs);

// The number of frames due by `nowNs` that have not been handed out yet, now handed out; 0 when the next
// one is not due yet. Starts the schedule on its first call (frame 0 is due at once). Never more than a
// 30 Hz screen's refresh holds, and one more (9 at 240 fps): when more are owed, hands out that many and
// restarts the schedule from now, so a starved page plays slower rather than in jumps; when more than a
// tenth of a second of frames is owed (a tab back from the background), restarts it from now and hands
// out one. No pacing: 1.
int FramesDue(FrameSchedule *schedule, int64_t nowNs);

#endif // KORVANDEL_FRAME_SCHEDULE_H
