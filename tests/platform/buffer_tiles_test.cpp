// buffer_tiles_test.cpp: buffers written in turn copy only the tiles that changed since each was last
// written, and the damage sent is exactly what changed since the last commit.

#include "buffer_tiles.h"

#include <gtest/gtest.h>
#include <vector>

static bool operator==(const PictureRect &a, const PictureRect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// How gtest shows a rectangle in a failure.
static void PrintTo(const PictureRect &r, std::ostream *out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace
{

constexpr int T = BUFFER_TILE_SIZE;

std::vector<PictureRect> Stale(BufferTiles *tiles, int buffer)
{
    const PictureRect *rects = nullptr;
    const int count = TakeStaleRects(tiles, buffer, &rects);
    return std::vector<PictureRect>(rects, rects + count);
}

std::vector<PictureRect> Unsent(BufferTiles *tiles)
{
    const PictureRect *rects = nullptr;
    const int count = TakeUnsentRects(tiles, &rects);
    return std::vector<PictureRect>(rects, rects + count);
}

// One present: what changed in the picture, the buffer written, what was drawn over the picture in it,
// then the tiles copied into that buffer and the damage sent.
struct Present
{
    std::vector<PictureRect> changed;
    int buffer;
    std::vector<PictureRect> drawnOver;
    std::vector<PictureRect> copied;
    std::vector<PictureRect> damaged;
};

} // namespace

// Three buffers in turn over a 4 x 2 tile picture whose last column and row are cut short (60 x 30).
TEST(BufferTilesTest, EachBufferCopiesWhatChangedSinceItWasWrittenAndTheDamageIsTheChange)
{
    const PictureRect whole[] = {{0, 0, 60, T}, {0, T, 60, 30 - T}};
    const PictureRect tileA = {T, 0, T, T};                     // the second tile of the first row
    const PictureRect tileB = {2 * T, T, T, 30 - T};            // the third of the second, short
    const PictureRect mark = {3 * T, T, 60 - 3 * T, 30 - T};    // the last tile, short both ways
    const PictureRect besideB = {2 * T, T, 60 - 2 * T, 30 - T}; // tile B and the mark's, one run
    const std::vector<Present> presents = {
        // The first frame: everything, into a buffer never written.
        {{whole[0], whole[1]}, 0, {}, {whole[0], whole[1]}, {whole[0], whole[1]}},
        // A buffer never written takes all of the picture, though only tile A is sent.
        {{tileA}, 1, {}, {whole[0], whole[1]}, {tileA}},
        // Nothing changed: the third buffer still takes everything, nothing is sent.
        {{}, 2, {}, {whole[0], whole[1]}, {}},
        // Buffer 0 missed tile A and now tile B; a mark is drawn over its last tile, next to B.
        {{tileB}, 0, {mark}, {tileA, tileB}, {besideB}},
        // Buffer 1 missed only tile B; the mark, still shown, is drawn again.
        {{}, 1, {mark}, {tileB}, {mark}},
        // Buffer 0 again, the mark gone: the picture is put back under it, in the tile the mark made stale.
        {{}, 0, {mark}, {mark}, {mark}},
        // Buffer 1 puts the picture back there too; the window shows no mark already, nothing is sent.
        {{}, 1, {}, {mark}, {}},
    };
    BufferTiles tiles;
    ASSERT_TRUE(InitBufferTiles(&tiles, 60, 30, 3));
    for (size_t i = 0; i < presents.size(); ++i)
    {
        SCOPED_TRACE("present " + std::to_string(i));
        const Present &p = presents[i];
        for (const PictureRect &r : p.changed)
        {
            NoteTilesChanged(&tiles, r.x, r.y, r.w, r.h);
        }
        EXPECT_EQ(Stale(&tiles, p.buffer), p.copied);
        for (const PictureRect &r : p.drawnOver)
        {
            NoteDrawnOverPicture(&tiles, p.buffer, r.x, r.y, r.w, r.h);
        }
        EXPECT_EQ(Unsent(&tiles), p.damaged);
    }
    FreeBufferTiles(&tiles);
}

// Rectangles reaching past the picture or wholly outside it mark only tiles inside it.
TEST(BufferTilesTest, ChangesAreClippedToThePicture)
{
    const struct
    {
        PictureRect changed;
        std::vector<PictureRect> sent;
    } cases[] = {
        {{-10, -10, 20, 20}, {{0, 0, T, T}}},
        {{50, 20, 100, 100}, {{3 * T, T, 60 - 3 * T, 30 - T}}},
        {{60, 0, 5, 5}, {}},
        {{0, -20, 60, 10}, {}},
        {{0, 0, 0, 30}, {}},
    };
    for (const auto &c : cases)
    {
        BufferTiles tiles;
        ASSERT_TRUE(InitBufferTiles(&tiles, 60, 30, 1));
        NoteTilesChanged(&tiles, c.changed.x, c.changed.y, c.changed.w, c.changed.h);
        EXPECT_EQ(Unsent(&tiles), c.sent) << c.changed.x << "," << c.changed.y;
        FreeBufferTiles(&tiles);
    }
}
