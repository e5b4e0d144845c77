// buffer_tiles.h: which tiles of each of several window buffers are out of date, and which changes the
// window system has not been told of yet.
//
// Buffers are written in turn, each only once the window system has let go of it, so a buffer's content is
// some frames old when it comes round again. Each buffer keeps the tiles that changed since it was last
// written ("stale"); writing it copies just those. Apart from that, "unsent" holds the tiles changed since
// the last commit: the damage to report with the next one. Plain memory, no window system: the Wayland
// presenter uses it, and it is tested alone.

#ifndef KORVANDEL_BUFFER_TILES_H
#define KORVANDEL_BUFFER_TILES_H

#include "picture.h"

#include <cstdint>

constexpr int BUFFER_TILE_SIZE = 16; // pixels per side, as the picture tracks its changes

struct BufferTiles
{
    int width; // of the picture the buffers hold
    int height;
    int tilesX;
    int tilesY;
    int buffers;
    uint8_t *stale;     // buffers x tilesY x tilesX: the tile differs from the picture in that buffer
    uint8_t *unsent;    // tilesY x tilesX: changed since the last commit
    PictureRect *rects; // room for one rectangle per tile, handed out by the Take calls
};

// Sets up `buffers` buffers of a width x height picture, every tile of each stale (nothing written yet) and
// none unsent; false (and nothing held) if the memory cannot be had.
bool InitBufferTiles(BufferTiles *tiles, int width, int height, int buffers);

// Releases what InitBufferTiles took.
void FreeBufferTiles(BufferTiles *tiles);

// The picture changed in [x, x + w) x [y, y + h): stale in every buffer, and unsent.
void NoteTilesChanged(BufferTiles *tiles, int x, int y, int w, int h);

// Buffer `buffer` got something beyond the picture in the rectangle (drawn over it): unsent, and stale in
// that buffer alone, so that it is put back from the picture the next time the buffer is written.
void NoteDrawnOverPicture(BufferTiles *tiles, int buffer, int x, int y, int w, int h);

// The stale tiles of `buffer` as rectangles (runs of a tile row, clipped to the picture), which are then
// no longer stale: the caller copies them from the picture. Sets *rects (valid until the next Take) and
// returns how many there are.
int TakeStaleRects(BufferTiles *tiles, int buffer, const PictureRect **rects);

// The unsent tiles as rectangles, as TakeStaleRects does, which are then sent.
int TakeUnsentRects(BufferTiles *tiles, const PictureRect **rects);

#endif // KORVANDEL_BUFFER_TILES_H
