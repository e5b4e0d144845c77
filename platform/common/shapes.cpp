// shapes.cpp: clearing the picture and filled discs.
//
// Pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so its centre is (x + 0.5, y + 0.5), and a
// disc centred on the integer point (cx, cy) covers the pixels whose centres lie within its radius. In
// doubled coordinates the centre offsets are odd integers, which makes the test exact:
// (2(x - cx) + 1)^2 + (2(y - cy) + 1)^2 <= (2r)^2.

#include "picture.h"

#include "raylib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// True if the pixel offset (dx, dy) from the disc's centre corner lies within the radius (see above).
bool PixelInDisc(int64_t dx, int64_t dy, double diameterSquared)
{
    const int64_t a = 2 * dx + 1;
    const int64_t b = 2 * dy + 1;
    return (double)(a * a + b * b) <= diameterSquared;
}

} // namespace

// Fills the whole picture with the colour.
void ClearBackground(Color color)
{
    ClearPicture(color);
}

// Fills the pixels whose centres lie within `radius` of (centerX, centerY), clipped to the picture.
void DrawCircle(int centerX, int centerY, float radius, Color color)
{
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr || !(radius > 0.0f) || color.a == 0)
    {
        return;
    }
    const double r = std::min((double)radius, 1.0e7); // beyond any window, and keeps the squares exact
    const double diameterSquared = 4.0 * r * r;
    const int64_t reach = (int64_t)std::ceil(r);
    const int64_t cx = centerX;
    const int64_t cy = centerY;
    const int64_t top = std::max(cy - reach, (int64_t)0);
    const int64_t bottom = std::min(cy + reach, (int64_t)view.height); // exclusive
    int64_t drawnLeft = view.width;
    int64_t drawnRight = 0;
    int64_t drawnTop = bottom;
    int64_t drawnBottom = top;
    for (int64_t y = top; y < bottom; ++y)
    {
        const int64_t dy = y - cy;
        if (!PixelInDisc(0, dy, diameterSquared)) // the row's widest point misses the disc
        {
            continue;
        }
        // Estimate the half-span, then settle it with the exact test (sqrt may be off by one either way).
        const double b = (double)(2 * dy + 1);
        const double halfWidth = std::sqrt(std::max(diameterSquared - b * b, 0.0)) / 2.0;
        int64_t right = (int64_t)std::floor(halfWidth - 0.5); // last dx inside, for dx >= 0
        while (right + 1 <= reach && PixelInDisc(right + 1, dy, diameterSquared))
        {
            ++right;
        }
        while (right >= 0 && !PixelInDisc(right, dy, diameterSquared))
        {
            --right;
        }
        // The disc is symmetric about the centre corner: dx inside iff -1 - dx inside.
        const int64_t x0 = std::max(cx - 1 - right, (int64_t)0);
        const int64_t x1 = std::min(cx + right + 1, (int64_t)view.width);
        if (x0 >= x1)
        {
            continue;
        }
        FillPixels(view.pixels + y * view.pitch + x0, (int)(x1 - x0), color);
        drawnLeft = std::min(drawnLeft, x0);
        drawnRight = std::max(drawnRight, x1);
        drawnTop = std::min(drawnTop, y);
        drawnBottom = y + 1;
    }
    MarkPictureDrawn((int)drawnLeft, (int)drawnTop, (int)drawnRight, (int)drawnBottom);
}
