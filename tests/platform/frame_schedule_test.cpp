// frame_schedule_test.cpp: the one frame schedule, asked both of its questions: frame deadlines on absolute
// times, without drift, restarting when far behind; and the frames due by an animation frame, all those the
// clock has reached, none twice, never more in one picture than a 30 Hz screen shows, and no race to catch
// up after a long gap.

#include "frame_schedule.h"

#include <gtest/gtest.h>

namespace
{

constexpr int64_t SECOND = 1000000000;
constexpr int64_t MS = 1000000;
constexpr int64_t T0 = 5 * SECOND; // any start time

enum Question
{
    DEADLINE, // NextFrameDeadline: when the frame ending now waits for
    DUE,      // FramesDue: how many frames an animation frame runs
};

struct ScheduleCase
{
    const char *name;
    Question question;
    int64_t now;    // when asked, from T0
    int64_t answer; // the deadline, from T0, or the number of frames
};

// Two 240 fps schedules, one per question, asked in this order: frame k is due at T0 + k * SECOND / 240
// (4166666.67 ns apart).
const ScheduleCase SCHEDULE_CASES[] = {
    {"first frame starts the schedule", DEADLINE, 0, 4166666},
    {"early frame waits for its slot", DEADLINE, 1000000, 8333333},
    {"on-time frame", DEADLINE, 12499999, 12500000},
    {"slightly late frame does not wait", DEADLINE, 16700000, 16666666},
    {"a late frame does not shift the next", DEADLINE, 17000000, 20833333},
    {"almost a whole frame late still keeps the schedule", DEADLINE, 24999999 + 4166666, 25000000},
    {"more than a frame late restarts from now", DEADLINE, 29166666 + 4166667 + 5, 29166666 + 4166667 + 5},
    {"the restarted schedule counts from there", DEADLINE, 33333338 + 1000, 33333338 + 4166666},
    {"the first animation frame runs frame 0", DUE, 0, 1},
    {"too early for frame 1", DUE, 4 * MS, 0},
    {"a 60 Hz animation frame later, frames 1 to 4", DUE, 16667 * MS / 1000, 4},
    {"one frame's slot exactly", DUE, 20833334, 1},
    {"a 144 Hz step", DUE, 27777778, 1},
    {"a 30 Hz animation frame, a little late, runs what it owes", DUE, 62500 * MS / 1000, 9},
    {"a starved page's animation frame runs no more than a 30 Hz one", DUE, 150 * MS, 9},
    {"and the game slows: the next frames count from there", DUE, 150 * MS + 16667 * MS / 1000, 4},
    {"more than a tenth of a second owed (a tab in the background) restarts with one frame", DUE, 5000 * MS,
     1},
    {"the restarted schedule counts from there", DUE, 5000 * MS + 16667 * MS / 1000, 4},
};

} // namespace

// Sequences of frames, early, on time, late and after a long gap.
TEST(FrameScheduleTest, AnswersFollowTheScheduleAndRestartWhenFarBehind)
{
    FrameSchedule schedules[2] = {{240, false, 0, 0}, {240, false, 0, 0}};
    for (const ScheduleCase &c : SCHEDULE_CASES)
    {
        FrameSchedule *schedule = &schedules[c.question];
        if (c.question == DEADLINE)
        {
            EXPECT_EQ(NextFrameDeadline(schedule, T0 + c.now), T0 + c.answer) << c.name;
        }
        else
        {
            EXPECT_EQ(FramesDue(schedule, T0 + c.now), c.answer) << c.name;
        }
    }
}

// Frames that each end on their deadline stay exactly on the schedule: no rounding drift over an hour.
TEST(FrameScheduleTest, NoDriftOverLongRuns)
{
    for (int fps : {240, 60, 144, 7})
    {
        FrameSchedule schedule = {fps, false, 0, 0};
        int64_t now = T0;
        const int64_t frames = (int64_t)fps * 3600;
        int64_t deadline = 0;
        for (int64_t k = 1; k <= frames; ++k)
        {
            deadline = NextFrameDeadline(&schedule, now);
            now = deadline;
        }
        EXPECT_EQ(deadline, T0 + 3600 * SECOND) << fps << " fps";
    }
}

// Over a long run at any refresh rate, the game runs 240 frames a second of the clock, no more, no less.
TEST(FrameScheduleTest, TheFramesDueAddUpToTheTargetRate)
{
    const int64_t REFRESH_PERIODS[] = {16666667, 6944444, 33333333, 4166667, 2000000};
    for (int64_t period : REFRESH_PERIODS)
    {
        FrameSchedule schedule = {240, false, 0, 0};
        int64_t frames = 0;
        for (int64_t now = 0; now <= 10000 * MS; now += period)
        {
            frames += FramesDue(&schedule, T0 + now);
        }
        const int64_t last = 10000 * MS / period * period;
        EXPECT_EQ(frames, last * 240 / 1000000000 + 1) << "refresh period " << period;
    }
}

// No target frame rate: no waiting at all, and one frame per animation frame.
TEST(FrameScheduleTest, NoTargetMeansNoWaitAndOneFrameAtATime)
{
    for (int fps : {0, -1})
    {
        FrameSchedule schedule = {fps, false, 0, 0};
        EXPECT_EQ(NextFrameDeadline(&schedule, T0), T0);
        EXPECT_EQ(NextFrameDeadline(&schedule, T0 + 5), T0 + 5);
        EXPECT_EQ(FramesDue(&schedule, T0), 1);
        EXPECT_EQ(FramesDue(&schedule, T0), 1);
        EXPECT_EQ(FramesDue(&schedule, T0 + 5000 * MS), 1);
    }
}
