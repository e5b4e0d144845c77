// picture.cpp: the software picture and its change tracking.

#include "picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int TILE_SIZE = 16; // pixels per side of a change-tracking tile

struct Picture
{
    uint32_t *pixels; // 0x00RRGGBB, rows of view.pitch pixels
    PictureView view;
    int tilesX;
    int tilesY;
    uint8_t *drawnSinceClear;          // tilesX * tilesY flags
    uint8_t *changed[PICTURE_READERS]; // tilesX * tilesY flags each, changed since that reader last took
    bool takeAll[PICTURE_READERS];     // the reader's next take is the whole picture
    PictureRect *rects;                // room for one rectangle per tile
    bool uniform;                      // outside drawnSinceClear, every pixel is clearPixel
    uint32_t clearPixel;
};

Picture picture = {};

// Flags the tiles covering [x0, x1) x [y0, y1) (non-empty, inside the picture) in `tiles`.
void MarkTiles(uint8_t *tiles, int x0, int y0, int x1, int y1)
{
    const int tx0 = x0 / TILE_SIZE;
    const int tx1 = (x1 - 1) / TILE_SIZE;
    for (int ty = y0 / TILE_SIZE; ty <= (y1 - 1) / TILE_SIZE; ++ty)
    {
        memset(tiles + ty * picture.tilesX + tx0, 1, (size_t)(tx1 - tx0 + 1));
    }
}

// The pixel rectangle of tiles [tx0, tx1) in tile row ty, clipped to the picture.
PictureRect TileRunRect(int tx0, int tx1, int ty)
{
    PictureRect rect;
    rect.x = tx0 * TILE_SIZE;
    rect.y = ty * TILE_SIZE;
    rect.w = std::min(tx1 * TILE_SIZE, picture.view.width) - rect.x;
    rect.h = std::min((ty + 1) * TILE_SIZE, picture.view.height) - rect.y;
    return rect;
}

// Turns the flagged tiles into few rectangles: runs along each tile row, each stacked onto the same run
// of the row above when there is one. Returns how many were written to picture.rects.
int CollectRects(const uint8_t *tiles)
{
    int count = 0;
    int live = 0; // rects before this index end above the current row and can no longer grow
    for (int ty = 0; ty < picture.tilesY; ++ty)
    {
        const uint8_t *row = tiles + ty * picture.tilesX;
        for (int tx = 0; tx < picture.tilesX;)
        {
            if (row[tx] == 0)
            {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < picture.tilesX && row[tx] != 0)
            {
                ++tx;
            }
            const PictureRect rect = TileRunRect(start, tx, ty);
            bool stacked = false;
            for (int i = live; i < count && !stacked; ++i)
            {
                PictureRect &above = picture.rects[i];
                if (above.y + above.h == rect.y && above.x == rect.x && above.w == rect.w)
                {
                    above.h += rect.h;
                    stacked = true;
                }
            }
            if (!stacked)
            {
                picture.rects[count++] = rect;
            }
        }
        const int rowBottom = std::min((ty + 1) * TILE_SIZE, picture.view.height);
        while (live < count && picture.rects[live].y + picture.rects[live].h != rowBottom)
        {
            ++live;
        }
    }
    return count;
}

// Fills every pixel of the flagged tiles with `pixel`.
void FillTiles(const uint8_t *tiles, uint32_t pixel)
{
    const Color color = {(unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8), (unsigned char)pixel,
                         255};
    const int count = CollectRects(tiles);
    for (int i = 0; i < count; ++i)
    {
        const PictureRect &rect = picture.rects[i];
        for (int y = rect.y; y < rect.y + rect.h; ++y)
        {
            FillPixels(picture.view.pixels + y * picture.view.pitch + rect.x, rect.w, color);
        }
    }
}

} // namespace

// Allocates the picture and its tile grids for a window of width x height.
bool InitPicture(int width, int height)
{
    FreePicture();
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    picture.tilesX = (width + TILE_SIZE - 1) / TILE_SIZE;
    picture.tilesY = (height + TILE_SIZE - 1) / TILE_SIZE;
    const size_t tiles = (size_t)picture.tilesX * (size_t)picture.tilesY;
    // Calloc'd: a black start, like a fresh window, held to the same "uniform" rule as any cleared picture.
    picture.pixels = (uint32_t *)calloc((size_t)width * (size_t)height, sizeof(uint32_t));
    picture.drawnSinceClear = (uint8_t *)calloc(tiles, 1 + PICTURE_READERS);
    picture.rects = (PictureRect *)calloc(tiles, sizeof(PictureRect));
    if (picture.pixels == nullptr || picture.drawnSinceClear == nullptr || picture.rects == nullptr)
    {
        FreePicture();
        return false;
    }
    picture.view = PictureView{picture.pixels, width, height, width};
    for (int reader = 0; reader < PICTURE_READERS; ++reader)
    {
        picture.changed[reader] = picture.drawnSinceClear + (size_t)(1 + reader) * tiles;
        picture.takeAll[reader] = true;
    }
    picture.uniform = true;
    picture.clearPixel = 0;
    return true;
}

// Frees the picture and its grids.
void FreePicture(void)
{
    free(picture.pixels);
    free(picture.drawnSinceClear);
    free(picture.rects);
    picture = Picture{};
}

// The picture's pixels.
PictureView GetPictureView(void)
{
    return picture.view;
}

// Flags painted pixels for the next clear and the next present.
void MarkPictureDrawn(int x0, int y0, int x1, int y1)
{
    if (x0 >= x1 || y0 >= y1)
    {
        return;
    }
    MarkTiles(picture.drawnSinceClear, x0, y0, x1, y1);
    for (uint8_t *changed : picture.changed)
    {
        MarkTiles(changed, x0, y0, x1, y1);
    }
}

// Fills the picture with the colour (its alpha is ignored, as a clear has nothing to blend with).
void ClearPicture(Color color)
{
    if (picture.view.pixels == nullptr)
    {
        return;
    }
    const size_t tiles = (size_t)picture.tilesX * (size_t)picture.tilesY;
    const uint32_t pixel = PackColor(color);
    if (picture.uniform && pixel == picture.clearPixel)
    {
        FillTiles(picture.drawnSinceClear, pixel);
        for (uint8_t *changed : picture.changed)
        {
            for (size_t i = 0; i < tiles; ++i)
            {
                changed[i] |= picture.drawnSinceClear[i];
            }
        }
    }
    else
    {
        color.a = 255;
        for (int y = 0; y < picture.view.height; ++y)
        {
            FillPixels(picture.view.pixels + y * picture.view.pitch, picture.view.width, color);
        }
        for (uint8_t *changed : picture.changed)
        {
            memset(changed, 1, tiles);
        }
        picture.uniform = true;
        picture.clearPixel = pixel;
    }
    memset(picture.drawnSinceClear, 0, tiles);
}

// Hands out the reader's changed tiles (or everything, when asked) as rectangles, and forgets them.
int TakeChangedRects(PictureReader reader, const PictureRect **rects)
{
    *rects = picture.rects;
    if (picture.pixels == nullptr)
    {
        return 0;
    }
    int count = 0;
    if (picture.takeAll[reader])
    {
        picture.rects[0] = PictureRect{0, 0, picture.view.width, picture.view.height};
        count = 1;
    }
    else
    {
        count = CollectRects(picture.changed[reader]);
    }
    picture.takeAll[reader] = false;
    memset(picture.changed[reader], 0, (size_t)picture.tilesX * (size_t)picture.tilesY);
    return count;
}

// One rectangle per tile at most.
int MaxPictureRects(void)
{
    return picture.tilesX * picture.tilesY;
}

// Asks the reader's next take to be the whole picture.
void RequestWholePicture(PictureReader reader)
{
    picture.takeAll[reader] = true;
}

// Reads one pixel back as an opaque colour; black outside the picture.
Color GetPicturePixel(int x, int y)
{
    if (picture.view.pixels == nullptr || x < 0 || y < 0 || x >= picture.view.width ||
        y >= picture.view.height)
    {
        return Color{0, 0, 0, 255};
    }
    const uint32_t pixel = picture.view.pixels[y * picture.view.pitch + x];
    return Color{(unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8), (unsigned char)pixel, 255};
}
