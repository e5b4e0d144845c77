// The game's sin and cos of a heading, through its own way (correctly rounded, then glibc's exceptions
// from the table), against the C library's: on glibc they must be the same double for every heading, here
// every heading of whole-pixel differences within 400 and a band of the farthest ones a replay can reach.
// (tools/math_check compares every heading a replay can reach, on glibc, mingw-w64 and musl.)

#include "heading_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

void ExpectGlibcs(int dx, int dy)
{
    float heading = static_cast<float>(std::atan2(static_cast<double>(dx), static_cast<double>(dy)));
    HeadingStep step = HeadingSineCosine(heading);
    double sine = std::sin(static_cast<double>(heading));
    double cosine = std::cos(static_cast<double>(heading));
    ASSERT_EQ(std::memcmp(&step.sine, &sine, sizeof sine), 0) << dx << ", " << dy;
    ASSERT_EQ(std::memcmp(&step.cosine, &cosine, sizeof cosine), 0) << dx << ", " << dy;
}

#ifdef __GLIBC__
TEST(HeadingMath, IsTheCLibrarysOnEveryHeadingNearTheWindow)
{
    for (int dx = -400; dx <= 400; dx++)
    {
        for (int dy = -400; dy <= 400; dy++)
        {
            ExpectGlibcs(dx, dy);
        }
    }
}

TEST(HeadingMath, IsTheCLibrarysOnTheFarthestHeadings)
{
    for (int dx = 2800; dx <= 2820; dx++)
    {
        for (int dy = -2820; dy <= 2820; dy += 3)
        {
            ExpectGlibcs(dx, dy);
            ExpectGlibcs(-dy, -dx);
        }
    }
}
#endif

TEST(HeadingMath, KeepsTheSignOfZeroAndTheQuadrants)
{
    HeadingStep zero = HeadingSineCosine(-0.0f);
    EXPECT_TRUE(std::signbit(zero.sine));
    EXPECT_EQ(zero.cosine, 1.0);
    // The spawn from the left aimed straight across: pi/2's float lies 4.4e-8 beyond pi/2, so the step is
    // a hair short of 1 across and a hair upwards.
    HeadingStep across = HeadingSineCosine(static_cast<float>(std::atan2(320.0, 0.0)));
    EXPECT_NEAR(across.sine, 1.0, 1.0e-15);
    EXPECT_NEAR(across.cosine, -4.37e-8, 1.0e-10);
    // Straight up: pi's float lies 8.7e-8 short of pi.
    HeadingStep back = HeadingSineCosine(static_cast<float>(std::atan2(0.0, -5.0)));
    EXPECT_NEAR(back.sine, -8.74e-8, 1.0e-10);
    EXPECT_NEAR(back.cosine, -1.0, 1.0e-14);
}

} // namespace
