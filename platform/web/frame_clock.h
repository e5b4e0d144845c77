// frame_clock.h: how many game frames each of the browser's animation frames runs.
//
// The game's frames are due on the same schedule as on the desktop, frame k at startNs + k / fps seconds,
// but a page may only show a picture when the browser paints. So the frames run in batches: each animation
// frame runs every frame the clock has reached and not run yet, then shows the last one. After a long gap
// (a tab in the background gets no animation frames) the schedule restarts instead of racing to catch up.

#ifndef KORVANDEL_FRAME_CLOCK_H
#define KORVANDEL_FRAME_CLOCK_H

#include <cstdint>

struct FrameClock
{
    int fps;            // 0 or less: one game frame per animation frame
    bool started;       // false until the first animation frame of a schedule
    int64_t startNs;    // when frame 0 of this schedule was due
    int64_t framesDone; // frames of this schedule handed out so far
};

// The number of game frames to run in the animation frame that starts at `nowNs`, 0 when the clock has not
// reached the next one yet. Starts the schedule on its first call; when more than a tenth of a second of
// frames is owed, restarts it from now and runs one.
int FramesToRun(FrameClock *clock, int64_t nowNs);

#endif // KORVANDEL_FRAME_CLOCK_H
