// The desktop backend's system functions, on every system it builds for: the frame wait never ends
// before its deadline. (Files are os/'s, tested in tests/os.)

#include "system.h"

#include <gtest/gtest.h>

namespace
{

constexpr int64_t FREEZE_NS = 1000000000; // far longer than any wait asked for: only a hang fails

} // namespace

TEST(SystemClock, SleepUntilNeverReturnsBeforeItsDeadline)
{
    const struct
    {
        const char *what;
        int64_t aheadNs;
    } rows[] = {
        {"a deadline already passed", -1000000},    {"a deadline of now", 0},
        {"a tenth of a millisecond ahead", 100000}, {"one frame at 240 fps ahead", 4166667},
        {"ten milliseconds ahead", 10000000},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        const int64_t deadline = MonotonicNs() + row.aheadNs;
        SleepUntil(deadline);
        const int64_t woke = MonotonicNs();
        EXPECT_GE(woke, deadline);
        EXPECT_LT(woke - deadline, FREEZE_NS);
    }
}
