// text.cpp: the built-in pixel font, DrawText and MeasureText.
//
// The font is drawn for this game: proportional glyphs on a 10-pixel cell, capitals and digits 7 pixels
// tall from the cell's top row (so a text's ink starts at the y it is drawn at), lowercase x-height 5,
// descenders in rows 7 and 8; row 9 stays empty as the gap between lines. Each glyph is written below as
// art, its rows (from the cell's top down) separated by '|', '#' for a set pixel; its width is the rows'
// length.
// A glyph occupies exactly its width, so adding the one-pixel gap between glyphs makes MeasureText exact.

#include "picture.h"

#include "raylib.h"

#include <algorithm>
#include <cstdint>

namespace
{

constexpr int FONT_BASE_SIZE = 10; // cell height in pixels at scale 1
constexpr int FIRST_CHAR = 32;
constexpr int LAST_CHAR = 126;
constexpr int GLYPH_COUNT = LAST_CHAR - FIRST_CHAR + 1;
constexpr int MAX_GLYPH_WIDTH = 8;

// The art of printable ASCII, in code order from the space.
constexpr const char *GLYPH_ART[GLYPH_COUNT] = {
    "...",                                             // ' '
    "#|#|#|#|#|.|#",                                   // !
    "#.#|#.#",                                         // "
    ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.",       // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..",       // $
    "##..#|##..#|...#.|..#..|.#...|#..##|#..##",       // %
    ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#",       // &
    "#|#",                                             // '
    "..#|.#.|#..|#..|#..|.#.|..#",                     // (
    "#..|.#.|..#|..#|..#|.#.|#..",                     // )
    ".....|..#..|#.#.#|.###.|#.#.#|..#..",             // *
    ".....|..#..|..#..|#####|..#..|..#..",             // +
    "..|..|..|..|..|##|##|.#|#.",                      // ,
    "....|....|....|####",                             // -
    "..|..|..|..|..|##|##",                            // .
    "....#|....#|...#.|..#..|.#...|#....|#....",       // /
    ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",       // 0
    "..#..|.##..|..#..|..#..|..#..|..#..|.###.",       // 1
    ".###.|#...#|....#|...#.|..#..|.#...|#####",       // 2
    ".###.|#...#|....#|..##.|....#|#...#|.###.",       // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",       // 4
    "#####|#....|####.|....#|....#|#...#|.###.",       // 5
    "..##.|.#...|#....|####.|#...#|#...#|.###.",       // 6
    "#####|....#|...#.|..#..|.#...|.#...|.#...",       // 7
    ".###.|#...#|#...#|.###.|#...#|#...#|.###.",       // 8
    ".###.|#...#|#...#|.####|....#|...#.|.##..",       // 9
    "..|..|##|##|..|##|##",                            // :
    "..|..|##|##|..|##|##|.#|#.",                      // ;
    "...#|..#.|.#..|#...|.#..|..#.|...#",              // <
    "....|....|####|....|####",                        // =
    "#...|.#..|..#.|...#|..#.|.#..|#...",              // >
    ".###.|#...#|....#|...#.|..#..|.....|..#..",       // ?
    ".###.|#...#|#.###|#.#.#|#.###|#....|.####",       // @
    ".###.|#...#|#...#|#####|#...#|#...#|#...#",       // A
    "####.|#...#|#...#|####.|#...#|#...#|####.",       // B
    ".###.|#...#|#....|#....|#....|#...#|.###.",       // C
    "####.|#...#|#...#|#...#|#...#|#...#|####.",       // D
    "####|#...|#...|###.|#...|#...|####",              // E
    "####|#...|#...|###.|#...|#...|#...",              // F
    ".###.|#...#|#....|#.###|#...#|#...#|.####",       // G
    "#...#|#...#|#...#|#####|#...#|#...#|#...#",       // H
    "###|.#.|.#.|.#.|.#.|.#.|###",                     // I
    "..##|...#|...#|...#|#..#|#..#|.##.",              // J
    "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",       // K
    "#...|#...|#...|#...|#...|#...|####",              // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",       // M
    "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",       // N
    ".###.|#...#|#...#|#...#|#...#|#...#|.###.",       // O
    "####.|#...#|#...#|####.|#....|#....|#....",       // P
    ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",       // Q
    "####.|#...#|#...#|####.|#.#..|#..#.|#...#",       // R
    ".####|#....|#....|.###.|....#|....#|####.",       // S
    "#####|..#..|..#..|..#..|..#..|..#..|..#..",       // T
    "#...#|#...#|#...#|#...#|#...#|#...#|.###.",       // U
    "#...#|#...#|#...#|#...#|.#.#.|.#.#.|..#..",       // V
    "#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#",       // W
    "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",       // X
    "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",       // Y
    "#####|....#|...#.|..#..|.#...|#....|#####",       // Z
    "###|#..|#..|#..|#..|#..|###",                     // [
    "#....|#....|.#...|..#..|...#.|....#|....#",       // backslash
    "###|..#|..#|..#|..#|..#|###",                     // ]
    "..#..|.#.#.|#...#",                               // ^
    ".....|.....|.....|.....|.....|.....|.....|#####", // _
    "#.|.#",                                           // `
    "....|....|.##.|...#|.###|#..#|.###",              // a
    "#...|#...|###.|#..#|#..#|#..#|###.",              // b
    "....|....|.###|#...|#...|#...|.###",              // c
    "...#|...#|.###|#..#|#..#|#..#|.###",              // d
    "....|....|.##.|#..#|####|#...|.###",              // e
    ".##|#..|#..|###|#..|#..|#..",                     // f
    "....|....|.###|#..#|#..#|#..#|.###|...#|###.",    // g
    "#...|#...|###.|#..#|#..#|#..#|#..#",              // h
    "#|.|#|#|#|#|#",                                   // i
    "..#|...|..#|..#|..#|..#|..#|#.#|.#.",             // j
    "#...|#...|#..#|#.#.|##..|#.#.|#..#",              // k
    "#.|#.|#.|#.|#.|#.|.#",                            // l
    ".....|.....|####.|#.#.#|#.#.#|#.#.#|#.#.#",       // m
    "....|....|###.|#..#|#..#|#..#|#..#",              // n
    "....|....|.##.|#..#|#..#|#..#|.##.",              // o
    "....|....|###.|#..#|#..#|#..#|###.|#...|#...",    // p
    "....|....|.###|#..#|#..#|#..#|.###|...#|...#",    // q
    "....|....|#.##|##..|#...|#...|#...",              // r
    "....|....|.###|#...|.##.|...#|###.",              // s
    ".#.|.#.|###|.#.|.#.|.#.|..#",                     // t
    "....|....|#..#|#..#|#..#|#..#|.###",              // u
    ".....|.....|#...#|#...#|.#.#.|.#.#.|..#..",       // v
    ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.",       // w
    ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#",       // x
    "....|....|#..#|#..#|#..#|#..#|.###|...#|###.",    // y
    "....|....|####|...#|.##.|#...|####",              // z
    "..#|.#.|.#.|#..|.#.|.#.|..#",                     // {
    "#|#|#|#|#|#|#|#|#",                               // |
    "#..|.#.|.#.|..#|.#.|.#.|#..",                     // }
    ".....|.....|.#...|#.#.#|...#.",                   // ~
};

// One glyph as bit rows: bit c of rows[y] is column c of cell row y.
struct Glyph
{
    int width;
    uint8_t rows[FONT_BASE_SIZE];
};

struct Font
{
    Glyph glyphs[GLYPH_COUNT];
};

// The width of a glyph's art: the length of its first row.
constexpr int ArtWidth(const char *art)
{
    int width = 0;
    while (art[width] != '\0' && art[width] != '|')
    {
        ++width;
    }
    return width;
}

// True if the art is well formed: 1 to MAX_GLYPH_WIDTH wide, equal rows of '.' and '#', rows 0 to 8 only.
constexpr bool ArtIsValid(const char *art)
{
    const int width = ArtWidth(art);
    if (width < 1 || width > MAX_GLYPH_WIDTH)
    {
        return false;
    }
    int rows = 1;
    int column = 0;
    for (const char *c = art; *c != '\0'; ++c)
    {
        if (*c == '|')
        {
            if (column != width)
            {
                return false;
            }
            ++rows;
            column = 0;
        }
        else if (*c == '.' || *c == '#')
        {
            ++column;
        }
        else
        {
            return false;
        }
    }
    return column == width && rows <= FONT_BASE_SIZE - 1;
}

// True if every glyph's art is well formed.
constexpr bool FontArtIsValid(void)
{
    for (const char *art : GLYPH_ART)
    {
        if (!ArtIsValid(art))
        {
            return false;
        }
    }
    return true;
}

static_assert(FontArtIsValid(), "a glyph's art is malformed");

// Turns the art into bit rows, once, at compile time.
constexpr Font BuildFont(void)
{
    Font font = {};
    for (int g = 0; g < GLYPH_COUNT; ++g)
    {
        Glyph &glyph = font.glyphs[g];
        glyph.width = ArtWidth(GLYPH_ART[g]);
        int row = 0;
        int column = 0;
        for (const char *c = GLYPH_ART[g]; *c != '\0'; ++c)
        {
            if (*c == '|')
            {
                ++row;
                column = 0;
                continue;
            }
            if (*c == '#')
            {
                glyph.rows[row] = (uint8_t)(glyph.rows[row] | 1u << column);
            }
            ++column;
        }
    }
    return font;
}

constexpr Font FONT = BuildFont();

// The glyph a byte draws as: its own if printable ASCII, else '?'.
const Glyph &GlyphOf(unsigned char c)
{
    if (c < FIRST_CHAR || c > LAST_CHAR)
    {
        c = '?';
    }
    return FONT.glyphs[c - FIRST_CHAR];
}

// The size of one font pixel in picture pixels at `fontSize`.
int FontScale(int fontSize)
{
    return (fontSize < FONT_BASE_SIZE ? FONT_BASE_SIZE : fontSize) / FONT_BASE_SIZE;
}

// Paints one glyph with its top-left at (x, y), each font pixel a scale x scale square, clipped.
void DrawGlyph(const PictureView &view, const Glyph &glyph, int64_t x, int64_t y, int scale, Color color)
{
    for (int row = 0; row < FONT_BASE_SIZE; ++row)
    {
        const int64_t y0 = std::max(y + (int64_t)row * scale, (int64_t)0);
        const int64_t y1 = std::min(y + (int64_t)(row + 1) * scale, (int64_t)view.height);
        if (glyph.rows[row] == 0 || y0 >= y1)
        {
            continue;
        }
        for (int column = 0; column < glyph.width; ++column)
        {
            if ((glyph.rows[row] >> column & 1u) == 0)
            {
                continue;
            }
            const int64_t x0 = std::max(x + (int64_t)column * scale, (int64_t)0);
            const int64_t x1 = std::min(x + (int64_t)(column + 1) * scale, (int64_t)view.width);
            for (int64_t py = y0; py < y1 && x0 < x1; ++py)
            {
                FillPixels(view.pixels + py * view.pitch + x0, (int)(x1 - x0), color);
            }
        }
    }
}

} // namespace

// Draws the text in the built-in font with its top-left corner at (posX, posY).
void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr || text == nullptr || text[0] == '\0' || color.a == 0)
    {
        return;
    }
    const int scale = FontScale(fontSize);
    int64_t x = posX;
    for (const char *c = text; *c != '\0'; ++c)
    {
        const Glyph &glyph = GlyphOf((unsigned char)*c);
        if (x >= view.width)
        {
            break; // the rest lies right of the picture
        }
        DrawGlyph(view, glyph, x, posY, scale, color);
        x += (int64_t)(glyph.width + 1) * scale;
    }
    // Mark the text's whole box: cheaper than tracking each glyph, and the box is small.
    const int64_t left = std::max((int64_t)posX, (int64_t)0);
    const int64_t right = std::min(x, (int64_t)view.width);
    const int64_t top = std::max((int64_t)posY, (int64_t)0);
    const int64_t bottom = std::min((int64_t)posY + (int64_t)FONT_BASE_SIZE * scale, (int64_t)view.height);
    MarkPictureDrawn((int)left, (int)top, (int)std::max(left, right), (int)std::max(top, bottom));
}

// The width DrawText takes: the scaled glyph widths plus one scaled gap between neighbours.
int MeasureText(const char *text, int fontSize)
{
    if (text == nullptr || text[0] == '\0')
    {
        return 0;
    }
    const int scale = FontScale(fontSize);
    int64_t width = 0;
    int count = 0;
    for (const char *c = text; *c != '\0'; ++c)
    {
        width += GlyphOf((unsigned char)*c).width;
        ++count;
    }
    width = (width + count - 1) * scale;
    return (int)std::min(width, (int64_t)INT32_MAX);
}
