// random_test.cpp: GetRandomValue is uniform over [min, max], both ends included, in either order.

#include "random.h"

#include "raylib.h"

#include <climits>
#include <gtest/gtest.h>
#include <map>

struct RangeCase
{
    int min;
    int max;
};

// Every value of a small range turns up about equally often, and nothing outside it.
TEST(RandomTest, SmallRangesAreUniformAndInclusive)
{
    SeedRandom(20240601);
    for (const RangeCase c : {RangeCase{1, 6}, RangeCase{-3, 3}, RangeCase{0, 1}, RangeCase{10, 2}})
    {
        const int lo = std::min(c.min, c.max);
        const int hi = std::max(c.min, c.max);
        const int values = hi - lo + 1;
        const int draws = 20000 * values;
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
        {
            counts[GetRandomValue(c.min, c.max)]++;
        }
        ASSERT_EQ((int)counts.size(), values) << c.min << ".." << c.max;
        EXPECT_EQ(counts.begin()->first, lo);
        EXPECT_EQ(counts.rbegin()->first, hi);
        for (const auto &[value, count] : counts)
        {
            EXPECT_NEAR(count, 20000, 600) << "value " << value; // over 4 sigma for a fair die
        }
    }
}

// One-value ranges and the widest ranges work (no overflow: the sanitizer build checks).
TEST(RandomTest, DegenerateAndWideRanges)
{
    SeedRandom(7);
    EXPECT_EQ(GetRandomValue(5, 5), 5);
    EXPECT_EQ(GetRandomValue(INT_MIN, INT_MIN), INT_MIN);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 1000; ++i)
    {
        const int v = GetRandomValue(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
        const int w = GetRandomValue(INT_MAX - 1, INT_MAX);
        EXPECT_GE(w, INT_MAX - 1);
    }
    EXPECT_TRUE(negative && positive);
}

// A range that does not divide 2^64 evenly still gives each value the same share: no modulo bias.
TEST(RandomTest, NoModuloBiasOnLargeRanges)
{
    SeedRandom(99);
    // With plain modulo of 32 random bits this range's lower third would come up twice as often.
    const int max = (int)(((int64_t)1 << 31) / 3 * 2);
    int lowerThird = 0;
    const int draws = 300000;
    for (int i = 0; i < draws; ++i)
    {
        lowerThird += GetRandomValue(0, max) < max / 3 ? 1 : 0;
    }
    EXPECT_NEAR(lowerThird, draws / 3, 1500);
}

// InitWindow seeds from the clock: two runs differ.
TEST(RandomTest, InitWindowSeedsFromTheClock)
{
    int first[8];
    int second[8];
    InitWindow(100, 100, "random test");
    for (int &v : first)
    {
        v = GetRandomValue(0, 1000000);
    }
    CloseWindow();
    InitWindow(100, 100, "random test");
    for (int &v : second)
    {
        v = GetRandomValue(0, 1000000);
    }
    CloseWindow();
    EXPECT_NE(std::vector<int>(first, first + 8), std::vector<int>(second, second + 8));
}
