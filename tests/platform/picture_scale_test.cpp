// The picture in a window smaller than itself: the window's size on a short screen, which picture pixel
// each window pixel shows, which window pixels a changed rectangle reaches, and the scaled pixels.

#include "picture_scale.h"
#include "window_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// (picture, room, the window that fits)
struct FitCase
{
    int pictureW, pictureH, roomW, roomH, windowW, windowH;
};

const FitCase FIT_CASES[] = {
    {800, 800, 1024, 1024, 800, 800}, // room to spare: the picture's own size, never larger
    {800, 800, 800, 800, 800, 800},   {800, 800, 1024, 700, 700, 700}, // a short screen: the height decides
    {800, 800, 1022, 679, 679, 679},                                   // less openbox's title bar and borders
    {800, 800, 640, 420, 420, 420},                                    // 640x480 less a panel
    {800, 800, 600, 2000, 600, 600},                                   // a narrow one: the width decides
    {800, 600, 500, 1000, 500, 375},                           // other proportions keep theirs, rounded down
    {800, 600, 1000, 301, 401, 301},  {800, 800, 0, -5, 1, 1}, // no room at all still gives a window
};

TEST(PictureScaleTest, TheWindowIsTheLargestOfThePicturesProportionsThatFits)
{
    for (const FitCase &c : FIT_CASES)
    {
        const WindowSize fits = FitPicture(c.pictureW, c.pictureH, c.roomW, c.roomH);
        EXPECT_EQ(fits.w, c.windowW) << c.roomW << " x " << c.roomH;
        EXPECT_EQ(fits.h, c.windowH) << c.roomW << " x " << c.roomH;
    }
}

// Window sides showing an 800-pixel picture side, among them the awkward ones.
const int WINDOW_SIDES[] = {799, 700, 679, 533, 420, 401};
constexpr int PICTURE_SIDE = 800;

TEST(PictureScaleTest, EachWindowPixelShowsThePicturePixelNearestItsCentre)
{
    for (int side : WINDOW_SIDES)
    {
        for (int d = 0; d < side; ++d)
        {
            const double centre = (d + 0.5) * PICTURE_SIDE / side;
            const int shown = PictureCoordinate(d, side, PICTURE_SIDE);
            ASSERT_LE(shown, centre) << side << ": " << d;
            ASSERT_GT(shown + 1, centre) << side << ": " << d;
        }
        // The first and last picture pixels are both on screen: the whole field is seen.
        EXPECT_EQ(PictureCoordinate(0, side, PICTURE_SIDE), 0);
        EXPECT_EQ(PictureCoordinate(side - 1, side, PICTURE_SIDE), PICTURE_SIDE - 1);
    }
}

// Picture spans as the picture's tiles hand them out, and odd ones: (from, length).
const int SPANS[][2] = {{0, 16}, {16, 16}, {784, 16}, {0, 800}, {399, 1}, {7, 3}, {633, 41}, {799, 1}};

TEST(PictureScaleTest, AChangedRectangleReachesExactlyTheWindowPixelsShowingIt)
{
    for (int side : WINDOW_SIDES)
    {
        for (const auto &x : SPANS)
        {
            for (const auto &y : SPANS)
            {
                const PictureRect changed = {x[0], y[0], x[1], y[1]};
                const PictureRect shown = WindowRectShowing(changed, side, side, PICTURE_SIDE, PICTURE_SIDE);
                for (int axis = 0; axis < 2; ++axis)
                {
                    const int from = axis == 0 ? changed.x : changed.y;
                    const int to = from + (axis == 0 ? changed.w : changed.h);
                    const int first = axis == 0 ? shown.x : shown.y;
                    const int end = first + (axis == 0 ? shown.w : shown.h);
                    for (int d = 0; d < side; ++d)
                    {
                        const int p = PictureCoordinate(d, side, PICTURE_SIDE);
                        ASSERT_EQ(d >= first && d < end, p >= from && p < to)
                            << side << ", span " << from << ".." << to << ", window pixel " << d;
                    }
                }
            }
        }
    }
}

TEST(PictureScaleTest, ScalingFillsOnlyTheAreaAndEachPixelFromThePicture)
{
    std::vector<uint32_t> pixels((size_t)PICTURE_SIDE * PICTURE_SIDE);
    for (int y = 0; y < PICTURE_SIDE; ++y)
    {
        for (int x = 0; x < PICTURE_SIDE; ++x)
        {
            pixels[(size_t)y * PICTURE_SIDE + x] = (uint32_t)(y << 12 | x);
        }
    }
    const PictureView picture = {pixels.data(), PICTURE_SIDE, PICTURE_SIDE, PICTURE_SIDE};
    constexpr uint32_t UNTOUCHED = 0xFFFFFFFF;
    // Smaller, and larger: twice on a high-density screen, and a whole multiple's fraction nowhere.
    const int SCALED_SIDES[] = {799, 533, 401, 1600, 1000};
    for (int side : SCALED_SIDES)
    {
        const int pitch = side + 3; // rows wider than the window, as a surface's may be
        const PictureRect areas[] = {
            {0, 0, side, side}, {side / 3, side / 5, side / 2, 17}, {side - 1, 0, 1, side}};
        for (const PictureRect &area : areas)
        {
            std::vector<uint32_t> window((size_t)pitch * side, UNTOUCHED);
            ScalePictureInto(picture, window.data(), pitch, side, side, area);
            for (int y = 0; y < side; ++y)
            {
                for (int x = 0; x < pitch; ++x)
                {
                    const bool inside =
                        x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
                    const uint32_t expected =
                        inside ? (uint32_t)(PictureCoordinate(y, side, PICTURE_SIDE) << 12 |
                                            PictureCoordinate(x, side, PICTURE_SIDE))
                               : UNTOUCHED;
                    ASSERT_EQ(window[(size_t)y * pitch + x], expected) << side << ": " << x << ", " << y;
                }
            }
        }
    }
}

} // namespace
