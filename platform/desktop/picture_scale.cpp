// picture_scale.cpp: nearest-pixel scaling of the picture into a window of another size, and its inverse
// for the pointer.

#include "picture_scale.h"

#include <cstddef>
#include <cstring>

namespace
{

// The quotient rounded down, also for a negative dividend (divisor > 0).
int64_t FloorDiv(int64_t dividend, int64_t divisor)
{
    const int64_t quotient = dividend / divisor;
    return quotient * divisor > dividend ? quotient - 1 : quotient;
}

// The first window coordinate whose picture coordinate is `picture` or more.
int FirstWindowCoordinate(int picture, int windowSize, int pictureSize)
{
    // PictureCoordinate(d) >= p  <=>  (2d + 1) * P >= 2 p W  <=>  d >= (2 p W - P) / (2 P), rounded up.
    const int64_t p2 = 2 * (int64_t)pictureSize;
    return (int)-FloorDiv(-(2 * (int64_t)picture * windowSize - pictureSize), p2);
}

// The span [first, end) of window coordinates showing picture coordinates in [from, to), within the window.
void WindowSpan(int from, int to, int windowSize, int pictureSize, int *first, int *end)
{
    *first = FirstWindowCoordinate(from, windowSize, pictureSize);
    *end = FirstWindowCoordinate(to, windowSize, pictureSize);
    *first = *first < 0 ? 0 : (*first > windowSize ? windowSize : *first);
    *end = *end < *first ? *first : (*end > windowSize ? windowSize : *end);
}

} // namespace

int PictureCoordinate(int at, int windowSize, int pictureSize)
{
    // The picture pixel under the window pixel's centre: (at + 1/2) * P / W, rounded down.
    return (int)FloorDiv((2 * (int64_t)at + 1) * pictureSize, 2 * (int64_t)windowSize);
}

PictureRect WindowRectShowing(PictureRect rect, int windowW, int windowH, int pictureW, int pictureH)
{
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    WindowSpan(rect.x, rect.x + rect.w, windowW, pictureW, &x0, &x1);
    WindowSpan(rect.y, rect.y + rect.h, windowH, pictureH, &y0, &y1);
    return PictureRect{x0, y0, x1 - x0, y1 - y0};
}

void ScalePictureInto(const PictureView &picture, uint32_t *target, int targetPitch, int windowW, int windowH,
                      PictureRect area)
{
    // Along a row the picture column advances by P / W per window pixel: a whole step and a remainder.
    const int64_t twiceW = 2 * (int64_t)windowW;
    const int64_t step = 2 * (int64_t)picture.width;
    const int64_t firstNumerator = (2 * (int64_t)area.x + 1) * picture.width;
    int previousSourceRow = -1;
    for (int y = area.y; y < area.y + area.h; ++y)
    {
        const int sourceRow = PictureCoordinate(y, windowH, picture.height);
        uint32_t *row = target + (size_t)y * (size_t)targetPitch;
        if (sourceRow == previousSourceRow)
        {
            // Scaled up, the next window row shows the same picture row: a copy of the one just made.
            memcpy(row + area.x, row - targetPitch + area.x, (size_t)area.w * sizeof *row);
            continue;
        }
        previousSourceRow = sourceRow;
        const uint32_t *source = picture.pixels + (size_t)sourceRow * (size_t)picture.pitch;
        int64_t column = firstNumerator / twiceW;
        int64_t remainder = firstNumerator % twiceW;
        for (int x = area.x; x < area.x + area.w; ++x)
        {
            row[x] = source[column];
            remainder += step;
            column += remainder / twiceW;
            remainder %= twiceW;
        }
    }
}
