// random_test.cpp: GetRandomValue is uniform over [min, max], both ends included, in either order.

#include "random.h"

#include "raylib.h"

#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <random>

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

// The share of draws in the lower half of [INT_MIN, INT_MIN + 2^32 * 2 / 3): a range whose size goes into
// 2^32 one and a half times, so that reducing 32 random bits by plain modulo hits each value of the lower
// half twice as often as the upper's, and about two thirds of draws land there instead of half.
double LowerHalfShare(int (*draw)(int, int))
{
    constexpr int64_t SPAN = ((int64_t)1 << 32) * 2 / 3;
    const int min = INT_MIN;
    const int max = (int)(INT_MIN + SPAN - 1);
    const int64_t middle = (int64_t)INT_MIN + SPAN / 2;
    constexpr int DRAWS = 300000;
    int lower = 0;
    for (int i = 0; i < DRAWS; ++i)
    {
        lower += draw(min, max) < middle ? 1 : 0;
    }
    return (double)lower / DRAWS;
}

// Plain modulo of 32 random bits, the bias the check above is to find.
int ModuloOf32Bits(int min, int max)
{
    static std::mt19937 bits(99);
    const uint64_t span = (uint64_t)((int64_t)max - (int64_t)min) + 1;
    return (int)((int64_t)min + (int64_t)(bits() % span));
}

// A range that does not divide the generator's range evenly still gives each value the same share: no
// modulo bias. The same check finds plain modulo's two-to-one bias.
TEST(RandomTest, NoModuloBiasOnLargeRanges)
{
    constexpr double FAIR = 0.5;
    constexpr double TOLERANCE = 0.005; // over 5 standard deviations of a fair share at 300000 draws
    EXPECT_GT(LowerHalfShare(ModuloOf32Bits), FAIR + 0.1) << "the check does not find a plain modulo";
    SeedRandom(99);
    EXPECT_NEAR(LowerHalfShare(GetRandomValue), FAIR, TOLERANCE);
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
