// buffer_tiles.cpp: per-buffer stale tiles and the unsent damage (see buffer_tiles.h).

#include "buffer_tiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Marks in `map` every tile that the rectangle touches, clipped to the picture.
void MarkTiles(const BufferTiles *tiles, uint8_t *map, int x, int y, int w, int h)
{
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + w, tiles->width);
    const int y1 = std::min(y + h, tiles->height);
    if (x1 <= x0 || y1 <= y0)
    {
        return;
    }
    const int tx0 = x0 / BUFFER_TILE_SIZE;
    const int tx1 = (x1 - 1) / BUFFER_TILE_SIZE;
    for (int ty = y0 / BUFFER_TILE_SIZE; ty <= (y1 - 1) / BUFFER_TILE_SIZE; ++ty)
    {
        memset(map + ty * tiles->tilesX + tx0, 1, (size_t)(tx1 - tx0 + 1));
    }
}

// Hands out the marked tiles of `map` as runs along each tile row, and clears them.
int TakeRuns(BufferTiles *tiles, uint8_t *map, const PictureRect **rects)
{
    int count = 0;
    for (int ty = 0; ty < tiles->tilesY; ++ty)
    {
        uint8_t *row = map + ty * tiles->tilesX;
        for (int tx = 0; tx < tiles->tilesX;)
        {
            if (row[tx] == 0)
            {
                ++tx;
                continue;
            }
            const int first = tx;
            while (tx < tiles->tilesX && row[tx] != 0)
            {
                row[tx++] = 0;
            }
            const int x = first * BUFFER_TILE_SIZE;
            const int y = ty * BUFFER_TILE_SIZE;
            tiles->rects[count++] = PictureRect{x, y, std::min(tx * BUFFER_TILE_SIZE, tiles->width) - x,
                                                std::min(y + BUFFER_TILE_SIZE, tiles->height) - y};
        }
    }
    *rects = tiles->rects;
    return count;
}

} // namespace

// Takes the maps and the rectangles in one piece of memory.
bool InitBufferTiles(BufferTiles *tiles, int width, int height, int buffers)
{
    *tiles = BufferTiles{};
    if (width <= 0 || height <= 0 || buffers <= 0)
    {
        return false;
    }
    const int tilesX = (width + BUFFER_TILE_SIZE - 1) / BUFFER_TILE_SIZE;
    const int tilesY = (height + BUFFER_TILE_SIZE - 1) / BUFFER_TILE_SIZE;
    const size_t count = (size_t)tilesX * (size_t)tilesY;
    tiles->rects = (PictureRect *)calloc(count, sizeof(PictureRect));
    tiles->stale = (uint8_t *)malloc(count * (size_t)buffers);
    tiles->unsent = (uint8_t *)calloc(count, 1);
    if (tiles->rects == nullptr || tiles->stale == nullptr || tiles->unsent == nullptr)
    {
        FreeBufferTiles(tiles);
        return false;
    }
    memset(tiles->stale, 1, count * (size_t)buffers);
    tiles->width = width;
    tiles->height = height;
    tiles->tilesX = tilesX;
    tiles->tilesY = tilesY;
    tiles->buffers = buffers;
    return true;
}

// Frees the maps and the rectangles.
void FreeBufferTiles(BufferTiles *tiles)
{
    free(tiles->rects);
    free(tiles->stale);
    free(tiles->unsent);
    *tiles = BufferTiles{};
}

// Stale in every buffer, and unsent.
void NoteTilesChanged(BufferTiles *tiles, int x, int y, int w, int h)
{
    const size_t count = (size_t)tiles->tilesX * (size_t)tiles->tilesY;
    for (int b = 0; b < tiles->buffers; ++b)
    {
        MarkTiles(tiles, tiles->stale + count * (size_t)b, x, y, w, h);
    }
    MarkTiles(tiles, tiles->unsent, x, y, w, h);
}

// Unsent, and stale in that buffer alone.
void NoteDrawnOverPicture(BufferTiles *tiles, int buffer, int x, int y, int w, int h)
{
    const size_t count = (size_t)tiles->tilesX * (size_t)tiles->tilesY;
    MarkTiles(tiles, tiles->stale + count * (size_t)buffer, x, y, w, h);
    MarkTiles(tiles, tiles->unsent, x, y, w, h);
}

// The buffer's stale tiles as runs; no longer stale.
int TakeStaleRects(BufferTiles *tiles, int buffer, const PictureRect **rects)
{
    const size_t count = (size_t)tiles->tilesX * (size_t)tiles->tilesY;
    return TakeRuns(tiles, tiles->stale + count * (size_t)buffer, rects);
}

// The unsent tiles as runs; no longer unsent.
int TakeUnsentRects(BufferTiles *tiles, const PictureRect **rects)
{
    return TakeRuns(tiles, tiles->unsent, rects);
}
