// picture_place.cpp: the picture's place in a window of any size (picture_place.h).

#include "picture_place.h"
#include "picture_scale.h"

namespace
{

// Computes where a picture sits in a window and maps window points back through that rectangle,
// keeping no state. PlacePicture's result feeds PlaceIsOwnSize and PicturePointIn, which need the
// same picture size; that size must be positive, since PlacePicture divides by it.
int Smaller(int a, int b)
{
    return a < b ? a : b;
}

} // namespace

PicturePlace PlacePicture(int pictureW, int pictureH, int windowW, int windowH)
{
    windowW = windowW < 1 ? 1 : windowW;
    windowH = windowH < 1 ? 1 : windowH;
    int w = 0;
    int h = 0;
    const int whole = Smaller(windowW / pictureW, windowH / pictureH);
    if (whole >= 1)
    {
        w = whole * pictureW;
        h = whole * pictureH;
    }
    else if ((long long)windowW * pictureH <= (long long)windowH * pictureW)
    {
        // The side that runs out first sets the size; the other follows, rounded down so that it fits too.
        w = windowW;
        // An 800x600 picture in a 400x500 window gets w = 400, h = 400 * 600 / 800 = 300.
        h = (int)((long long)windowW * pictureH / pictureW);
    }
    else
    {
        w = (int)((long long)windowH * pictureW / pictureH);
        h = windowH;
    }
    // Rounding down can give 0 (800x600 in 1x1 gives h = 0), and PicturePointIn divides by these
    // sides.
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    return PicturePlace{(windowW - w) / 2, (windowH - h) / 2, w, h};
}

bool PlaceIsOwnSize(const PicturePlace &place, int pictureW, int pictureH)
{
    return place.x == 0 && place.y == 0 && place.w == pictureW && place.h == pictureH;
}

Vector2 PicturePointIn(const PicturePlace &place, int pictureW, int pictureH, int x, int y)
{
    return Vector2{(float)PictureCoordinate(x - place.x, place.w, pictureW),
                   (float)PictureCoordinate(y - place.y, place.h, pictureH)};
}

int LargestWholeScale(int pictureW, int pictureH, int roomW, int roomH, int wanted)
{
    int scale = wanted;
    // Widened before multiplying, so a large `wanted` cannot overflow int.
    while (scale >= 1 && ((long long)scale * pictureW > roomW || (long long)scale * pictureH > roomH))
    {
        --scale;
    }
    // Only a negative `wanted` gets here below 0.
    return scale < 0 ? 0 : scale;
}
