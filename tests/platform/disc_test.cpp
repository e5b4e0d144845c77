// disc_test.cpp: DrawCircle sets exactly the pixels whose centres lie within the radius, clipped.

#include "picture.h"
#include "test_support.h"

#include "raylib.h"

#include <gtest/gtest.h>

namespace
{

constexpr Color BACKGROUND = {0, 240, 0, 255};
constexpr Color DISC = {230, 41, 55, 255};

struct DiscCase
{
    const char *name;
    int cx;
    int cy;
    float radius;
};

const DiscCase DISC_CASES[] = {
    {"middle, r 10", 400, 400, 10.0f},
    {"middle, r 10.5", 400, 400, 10.5f},
    {"middle, r 0.5 (no pixel centre within)", 400, 400, 0.5f},
    {"middle, r 0.75 (the four around the centre)", 400, 400, 0.75f},
    {"middle, r 1", 400, 400, 1.0f},
    {"middle, r 37.3", 401, 399, 37.3f},
    {"top-left corner", 0, 0, 20.0f},
    {"bottom-right corner", 800, 800, 25.0f},
    {"left edge", -10, 400, 12.5f},
    {"right edge", 805, 400, 10.0f},
    {"off-screen", -100, -100, 20.0f},
    {"off-screen right", 2000, 400, 50.0f},
    {"radius 0", 400, 400, 0.0f},
    {"negative radius", 400, 400, -3.0f},
    {"covers the window", 400, 400, 2000.0f},
    {"huge radius far away", -1000000, 400, 999000.0f},
};

// True if the centre of pixel (x, y) lies within `radius` of (cx, cy); exact in double at these sizes.
bool CentreWithin(int x, int y, int cx, int cy, float radius)
{
    const double dx = x + 0.5 - cx;
    const double dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= (double)radius * (double)radius;
}

class DiscTest : public testing::Test
{
  protected:
    // One window for all the disc tests.
    static void SetUpTestSuite()
    {
        InitWindow(800, 800, "disc test");
    }
    // Closes it.
    static void TearDownTestSuite()
    {
        CloseWindow();
    }
};

} // namespace

// Each case's pixels match the centre-within-radius rule over the whole window.
TEST_F(DiscTest, SetsExactlyThePixelsWithinTheRadius)
{
    for (const DiscCase &c : DISC_CASES)
    {
        SCOPED_TRACE(c.name);
        ClearBackground(BACKGROUND);
        DrawCircle(c.cx, c.cy, c.radius, DISC);
        int mismatches = 0;
        int set = 0;
        for (int y = 0; y < 800; ++y)
        {
            for (int x = 0; x < 800; ++x)
            {
                const bool expected = c.radius > 0 && CentreWithin(x, y, c.cx, c.cy, c.radius);
                const Color pixel = GetPicturePixel(x, y);
                const bool isDisc = SameRgb(pixel, DISC);
                set += isDisc ? 1 : 0;
                if (isDisc != expected || (!isDisc && !SameRgb(pixel, BACKGROUND)))
                {
                    if (mismatches++ < 5)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y << (expected ? " should" : " should not")
                                      << " be set";
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        if (c.radius <= 0.5f || c.cx < -50 || c.cx > 900)
        {
            EXPECT_EQ(set, 0);
        }
    }
}

// A disc is symmetric about its centre point and the count of a mid-window disc is close to its area.
TEST_F(DiscTest, DiscIsSymmetricAboutItsCentre)
{
    ClearBackground(BACKGROUND);
    DrawCircle(400, 400, 23.4f, DISC);
    int set = 0;
    for (int y = 360; y < 440; ++y)
    {
        for (int x = 360; x < 440; ++x)
        {
            const bool here = SameRgb(GetPicturePixel(x, y), DISC);
            set += here ? 1 : 0;
            EXPECT_EQ(here, SameRgb(GetPicturePixel(799 - x, y), DISC)) << x << "," << y;
            EXPECT_EQ(here, SameRgb(GetPicturePixel(x, 799 - y), DISC)) << x << "," << y;
        }
    }
    EXPECT_NEAR(set, 3.14159265 * 23.4 * 23.4, 2 * 3.14159265 * 23.4);
}

// A colour with alpha blends over what is there; alpha 0 leaves it.
TEST_F(DiscTest, TranslucentColoursBlend)
{
    ClearBackground(Color{0, 0, 0, 255});
    DrawCircle(100, 100, 10.0f, Color{200, 100, 50, 0});
    EXPECT_TRUE(SameRgb(GetPicturePixel(100, 100), Color{0, 0, 0, 255}));
    DrawCircle(100, 100, 10.0f, Color{200, 100, 50, 128});
    const Color half = GetPicturePixel(100, 100);
    EXPECT_NEAR(half.r, 100, 1);
    EXPECT_NEAR(half.g, 50, 1);
    EXPECT_NEAR(half.b, 25, 1);
}
