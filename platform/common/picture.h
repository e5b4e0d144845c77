// picture.h: the off-screen picture that drawing paints into and each backend's EndDrawing shows.
//
// The picture is our own 32-bit buffer (0x00RRGGBB), drawn in software, the same on every backend. Showing
// it copies only what changed since the last frame to the window: the scene is a flat background with a few
// discs and some text, so most of the window stays as it was. Changes are tracked on a grid of tiles:
//  - "drawn since clear": tiles painted since the last ClearBackground. A ClearBackground of the same colour
//    as the last one only needs to repaint these, as every other tile still holds that colour.
//  - "changed", once for each reader of the picture: tiles painted since that reader last took its
//    changes. The presenter takes them every frame, a GIF recording less often; neither disturbs the
//    other, and another reader is one more PictureReader.

#ifndef KORVANDEL_PICTURE_H
#define KORVANDEL_PICTURE_H

#include "raylib.h"

#include <cstdint>

// A view of the picture's pixels; pixels is NULL while there is no window.
struct PictureView
{
    uint32_t *pixels; // row y starts at pixels + y * pitch
    int width;
    int height;
    int pitch; // in pixels
};

// Who reads the picture's changes, each at its own pace.
enum PictureReader
{
    PRESENT_READER,   // the window, every present
    RECORDING_READER, // a GIF recording, every frame it keeps
    PICTURE_READERS
};

// A rectangle of picture pixels: [x, x + w) x [y, y + h).
struct PictureRect
{
    int x;
    int y;
    int w;
    int h;
};

// Creates a black picture of the given size, all of it to be shown; false if it cannot be made.
bool InitPicture(int width, int height);

// Releases the picture.
void FreePicture(void);

// The picture's pixels (pixels NULL when there is none).
PictureView GetPictureView(void);

// Records that the pixels in [x0, x1) x [y0, y1) (already clipped to the picture) have been painted.
void MarkPictureDrawn(int x0, int y0, int x1, int y1);

// Fills the whole picture with the colour, repainting only what was drawn since the last clear if the
// colour is the same.
void ClearPicture(Color color);

// The rectangles the reader has not taken yet (the whole picture after a new picture or
// RequestWholePicture), in few rectangles; forgets them, so the reader's next call reports only later
// changes. Sets *rects (valid until the next call for any reader) and returns how many there are.
int TakeChangedRects(PictureReader reader, const PictureRect **rects);

// The most rectangles TakeChangedRects can hand out at once (one per tile).
int MaxPictureRects(void);

// Makes the reader's next TakeChangedRects report the whole picture (the window's content was lost or
// replaced).
void RequestWholePicture(PictureReader reader);

// The colour of one pixel of the picture, alpha 255; for tests and screenshots.
Color GetPicturePixel(int x, int y);

// The picture's packing of an opaque colour.
inline uint32_t PackColor(Color color)
{
    return (uint32_t)color.r << 16 | (uint32_t)color.g << 8 | (uint32_t)color.b;
}

// Paints `count` pixels from `row` with the colour, blending by its alpha (255 replaces, 0 leaves as is).
inline void FillPixels(uint32_t *row, int count, Color color)
{
    if (color.a == 255)
    {
        const uint32_t packed = PackColor(color);
        for (int i = 0; i < count; ++i)
        {
            row[i] = packed;
        }
        return;
    }
    const uint32_t alpha = color.a;
    const uint32_t keep = 255 - alpha;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t old = row[i];
        const uint32_t r = ((old >> 16 & 0xFF) * keep + color.r * alpha + 127) / 255;
        const uint32_t g = ((old >> 8 & 0xFF) * keep + color.g * alpha + 127) / 255;
        const uint32_t b = ((old & 0xFF) * keep + color.b * alpha + 127) / 255;
        row[i] = r << 16 | g << 8 | b;
    }
}

#endif // KORVANDEL_PICTURE_H
