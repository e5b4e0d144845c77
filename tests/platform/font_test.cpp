// font_test.cpp: the built-in font draws exactly the width MeasureText reports, in whole scaled pixels.

#include "picture.h"
#include "test_support.h"

#include "raylib.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr Color BLACK_BG = {0, 0, 0, 255};
constexpr Color INK = {255, 255, 255, 255};

// The bounds of the set pixels of the picture, and their count.
struct InkBox
{
    int left;
    int right; // exclusive
    int top;
    int bottom; // exclusive
    int count;
};

// Finds where ink landed on the black picture.
InkBox FindInk(void)
{
    InkBox box = {GetScreenWidth(), 0, GetScreenHeight(), 0, 0};
    for (int y = 0; y < GetScreenHeight(); ++y)
    {
        for (int x = 0; x < GetScreenWidth(); ++x)
        {
            if (SameRgb(GetPicturePixel(x, y), INK))
            {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
                box.count++;
            }
        }
    }
    return box;
}

// Draws the text alone on a black picture.
void DrawAlone(const char *text, int x, int y, int fontSize)
{
    ClearBackground(BLACK_BG);
    DrawText(text, x, y, fontSize, INK);
}

// The ink of the picture's area [x, x + w) x [y, y + h) as one string of 0s and 1s.
std::string InkPattern(int x, int y, int w, int h)
{
    std::string pattern;
    for (int py = y; py < y + h; ++py)
    {
        for (int px = x; px < x + w; ++px)
        {
            pattern += SameRgb(GetPicturePixel(px, py), INK) ? '1' : '0';
        }
    }
    return pattern;
}

class FontTest : public testing::Test
{
  protected:
    // One window for all the font tests.
    static void SetUpTestSuite()
    {
        InitWindow(800, 800, "font test");
    }
    // Closes it.
    static void TearDownTestSuite()
    {
        CloseWindow();
    }
};

struct MeasureCase
{
    const char *text;
    int fontSize;
    bool inkTouchesBothEnds; // first glyph's left and last glyph's right column hold ink
};

const MeasureCase MEASURE_CASES[] = {
    {"Click to start the game", 20, true},
    {"High Score: 45", 20, true},
    {"High Score: 45", 10, true},
    {"High Score: 45", 30, true},
    {"0", 20, true},
    {"MW", 30, true},
    {"1", 20, false},
    {"Score 1234567890", 10, false},
    {"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", 20, true},
    {"abcdefghijklmnopqrstuvwxyz", 10, false},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 30, true},
    {"size five counts as ten", 5, false},
    {"size 25 scales by 2", 25, false},
    {" leading and trailing spaces ", 20, false},
};

} // namespace

// Every pixel DrawText sets lies within [x, x + MeasureText) and the cell's height, from its top row.
TEST_F(FontTest, InkLiesWithinTheMeasuredWidth)
{
    for (const MeasureCase &c : MEASURE_CASES)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.fontSize);
        const int x = 17;
        const int y = 23;
        DrawAlone(c.text, x, y, c.fontSize);
        const int width = MeasureText(c.text, c.fontSize);
        const int scale = (c.fontSize < 10 ? 10 : c.fontSize) / 10;
        const InkBox ink = FindInk();
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, x);
        EXPECT_LE(ink.right, x + width);
        EXPECT_EQ(ink.top, y); // every case has a capital, digit or tall letter: they reach the cell's top
        EXPECT_LE(ink.bottom, y + 10 * scale);
        if (c.inkTouchesBothEnds)
        {
            EXPECT_EQ(ink.left, x);
            EXPECT_EQ(ink.right, x + width);
        }
    }
}

// MeasureText is the sum of the glyph widths plus one gap between neighbours, all scaled.
TEST_F(FontTest, MeasureAddsGlyphWidthsAndGaps)
{
    for (int size : {10, 20, 30})
    {
        const int scale = size / 10;
        for (int c = 32; c <= 126; ++c)
        {
            const char one[2] = {(char)c, '\0'};
            const char three[4] = {(char)c, (char)c, (char)c, '\0'};
            const int width = MeasureText(one, size);
            EXPECT_EQ(width % scale, 0);
            EXPECT_EQ(MeasureText(three, size), 3 * width + 2 * scale) << "char " << c;
        }
    }
    EXPECT_EQ(MeasureText("", 20), 0);
    EXPECT_EQ(MeasureText(nullptr, 20), 0);
    EXPECT_EQ(MeasureText("abc", 5), MeasureText("abc", 10));
    EXPECT_EQ(MeasureText("abc", 29), MeasureText("abc", 20));
}

// Each glyph stays inside its own advance and, drawn larger, is made of whole scale x scale squares.
TEST_F(FontTest, GlyphsAreScaledInWholeSquares)
{
    for (int c = 33; c <= 126; ++c)
    {
        const char one[2] = {(char)c, '\0'};
        DrawAlone(one, 100, 100, 10);
        const int width = MeasureText(one, 10);
        const std::string base = InkPattern(100, 100, width, 10);
        ASSERT_NE(base.find('1'), std::string::npos) << "char " << c << " draws nothing";
        for (int scale : {2, 3})
        {
            DrawAlone(one, 100, 100, 10 * scale);
            const InkBox ink = FindInk();
            EXPECT_GE(ink.left, 100);
            EXPECT_LE(ink.right, 100 + width * scale);
            for (int y = 0; y < 10 * scale; ++y)
            {
                for (int x = 0; x < width * scale; ++x)
                {
                    const bool set = SameRgb(GetPicturePixel(100 + x, 100 + y), INK);
                    ASSERT_EQ(set, base[(size_t)(y / scale * width + x / scale)] == '1')
                        << "char " << c << " scale " << scale << " at " << x << "," << y;
                }
            }
        }
    }
}

// No two printable characters look alike, and the space draws nothing.
TEST_F(FontTest, GlyphsAreDistinct)
{
    std::set<std::string> seen;
    for (int c = 32; c <= 126; ++c)
    {
        const char one[2] = {(char)c, '\0'};
        DrawAlone(one, 50, 50, 10);
        const std::string pattern = std::to_string(MeasureText(one, 10)) + ":" + InkPattern(50, 50, 8, 10);
        EXPECT_TRUE(seen.insert(pattern).second) << "char " << c << " repeats another glyph";
    }
    DrawAlone("   ", 50, 50, 20);
    EXPECT_EQ(FindInk().count, 0);
}

// Bytes outside printable ASCII draw and measure as '?'.
TEST_F(FontTest, NonPrintableBytesDrawAsQuestionMarks)
{
    const char *odd = "\x01\t\n\x1f\x7f\x80\xff";
    DrawAlone("???????", 40, 60, 20);
    const std::string expected = InkPattern(40, 60, 300, 20);
    DrawAlone(odd, 40, 60, 20);
    EXPECT_EQ(InkPattern(40, 60, 300, 20), expected);
    EXPECT_EQ(MeasureText(odd, 20), MeasureText("???????", 20));
}

// Text running off any edge is clipped, not wrapped, and leaves the rest of the picture alone; text wholly
// off the picture draws nothing.
TEST_F(FontTest, TextIsClippedAtTheEdges)
{
    struct Place
    {
        int x;
        int y;
        bool partlyOnScreen;
    };
    for (const Place p : {Place{-30, 5, true}, Place{780, 5, true}, Place{5, -15, true}, Place{5, 790, true},
                          Place{-5000, -5000, false}, Place{100000, 100000, false}})
    {
        SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
        DrawAlone("WWWWWWWW", p.x, p.y, 30);
        const InkBox ink = FindInk();
        if (!p.partlyOnScreen)
        {
            EXPECT_EQ(ink.count, 0);
            continue;
        }
        ASSERT_GT(ink.count, 0) << "the part on the picture must show";
        EXPECT_GE(ink.left, std::max(p.x, 0));
        EXPECT_LE(ink.right, std::min(p.x + MeasureText("WWWWWWWW", 30), 800));
        EXPECT_GE(ink.top, std::max(p.y, 0));
        EXPECT_LE(ink.bottom, std::min(p.y + 30, 800));
    }
}
