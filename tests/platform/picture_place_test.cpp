// picture_place_test.cpp: the picture's place in windows of every size a desktop gives, and the pointer
// taken back to the picture from there.

#include "picture_place.h"

#include <gtest/gtest.h>

namespace
{

struct PlaceCase
{
    const char *name;
    int windowW, windowH;
    // Offset and size of the picture in window pixels; the offset is the border left over on each
    // side, halved.
    PicturePlace expected;
};

// Halving an odd border rounds down: 1362 x 739 gives a 739 square, and (1362 - 739) / 2 = 311. An
// empty window still gets a 1 x 1 place, so the size never reaches zero here.
const PlaceCase PLACE_CASES[] = {
    {"its own size", 800, 800, {0, 0, 800, 800}},
    {"a high-density window at twice the size", 1600, 1600, {0, 0, 1600, 1600}},
    {"a full screen of 2560 x 1600: twice, centred", 2560, 1600, {480, 0, 1600, 1600}},
    {"a full screen of 1920 x 1080: its own size, centred", 1920, 1080, {560, 140, 800, 800}},
    {"a full screen of 3840 x 2160: twice, not a fraction more", 3840, 2160, {1120, 280, 1600, 1600}},
    {"a full screen of 1366 x 768: the largest that fits", 1366, 768, {299, 0, 768, 768}},
    {"a tile of 1362 x 739 from a tiling compositor", 1362, 739, {311, 0, 739, 739}},
    {"a window one pixel short", 801, 799, {1, 0, 799, 799}},
    {"a tall window", 300, 1000, {0, 350, 300, 300}},
    {"a window too small for anything", 0, 0, {0, 0, 1, 1}},
};

} // namespace

TEST(PicturePlaceTest, TheLargestWholeMultipleCentredElseTheLargestThatFits)
{
    for (const PlaceCase &c : PLACE_CASES)
    {
        const PicturePlace place = PlacePicture(800, 800, c.windowW, c.windowH);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // name tells which one failed.
        EXPECT_EQ(place.x, c.expected.x) << c.name;
        EXPECT_EQ(place.y, c.expected.y) << c.name;
        EXPECT_EQ(place.w, c.expected.w) << c.name;
        EXPECT_EQ(place.h, c.expected.h) << c.name;
    }
    EXPECT_TRUE(PlaceIsOwnSize(PlacePicture(800, 800, 800, 800), 800, 800));
    // Size alone is not enough: 1000 x 1000 holds the picture once, at 800 x 800, but centring
    // moves it off the window's origin.
    EXPECT_FALSE(PlaceIsOwnSize(PlacePicture(800, 800, 1000, 1000), 800, 800));
}

struct PointCase
{
    const char *name;
    PicturePlace place;
    int x, y;           // the pointer in the window
    // Not clamped to the picture, so a pointer in the border gives coordinates below zero. The
    // expected values are whole numbers, which floats compare exactly.
    float gameX, gameY; // where the game sees it
};

// The shrunken places tell a pixel's centre from its edge: in the tile, column 369 gives 369.5 *
// 800 / 739 = 400, where 369 * 800 / 739 would round down to 399.
const PointCase POINT_CASES[] = {
    {"own size", {0, 0, 800, 800}, 321, 654, 321, 654},
    {"twice: both window pixels of a picture pixel", {0, 0, 1600, 1600}, 643, 1309, 321, 654},
    {"twice: the other one", {0, 0, 1600, 1600}, 642, 1308, 321, 654},
    {"full screen, twice, centred", {480, 0, 1600, 1600}, 480 + 800, 800, 400, 400},
    {"full screen, own size, centred", {560, 140, 800, 800}, 560, 140, 0, 0},
    {"left of the field: beyond it", {560, 140, 800, 800}, 0, 0, -560, -140},
    {"a 700-pixel window on a 1024 x 700 screen", {0, 0, 700, 700}, 700 * 800 / 800 - 1, 525, 799, 600},
    {"a tile, centred", {311, 0, 739, 739}, 311 + 739 / 2, 739 / 2, 400, 400},
};

TEST(PicturePlaceTest, ThePointerMapsToThePicturePixelShownUnderIt)
{
    for (const PointCase &c : POINT_CASES)
    {
        const Vector2 point = PicturePointIn(c.place, 800, 800, c.x, c.y);
        EXPECT_EQ(point.x, c.gameX) << c.name;
        EXPECT_EQ(point.y, c.gameY) << c.name;
    }
}

TEST(PicturePlaceTest, TheLargestWholeScaleTheRoomHolds)
{
    EXPECT_EQ(LargestWholeScale(800, 800, 2560, 1540, 2), 1) << "1600 does not fit 1540 rows";
    EXPECT_EQ(LargestWholeScale(800, 800, 2560, 1600, 2), 2);
    // The tighter side decides: 3840 columns hold 800 four times, but 2160 rows only twice.
    EXPECT_EQ(LargestWholeScale(800, 800, 3840, 2160, 3), 2);
    // Zero means that not even the picture's own size fits, since 700 rows are fewer than 800.
    EXPECT_EQ(LargestWholeScale(800, 800, 1024, 700, 1), 0);
    EXPECT_EQ(LargestWholeScale(800, 800, 1024, 1024, 1), 1);
}
