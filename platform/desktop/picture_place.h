// picture_place.h: where in the window the picture is shown, at what size, and the pointer taken back.
//
// The window is whatever size it ends up: the picture's own, a whole multiple of it on a high-density
// screen, smaller on a short screen, a full screen, or whatever a tiling compositor or a window manager
// gives. The picture is shown centred at the largest whole multiple of its size that the window holds, and
// where the window is smaller than the picture, at the largest size of its proportions that fits; black
// beyond it. Whole multiples keep every picture pixel the same square of window pixels, sharp; each window
// pixel shows the picture pixel nearest its centre (picture_scale.h). The pointer maps back through the same
// rule, so the disc is drawn under it.

#ifndef KORVANDEL_PICTURE_PLACE_H
#define KORVANDEL_PICTURE_PLACE_H

#include "picture.h"

#include "raylib.h"

// The rectangle of the window's pixels that shows the picture.
struct PicturePlace
{
    int x;
    int y;
    int w;
    int h;
};

// The picture's place in a windowW x windowH window (device pixels): the largest whole multiple of
// pictureW x pictureH that fits, or below the picture's size the largest of its proportions (at least a
// pixel), centred.
PicturePlace PlacePicture(int pictureW, int pictureH, int windowW, int windowH);

// Whether the place shows the picture at its own size from the window's corner.
bool PlaceIsOwnSize(const PicturePlace &place, int pictureW, int pictureH);

// The picture point under the window pixel (x, y) (device pixels) of a picture shown at `place`. A point
// outside the place follows the same line, so the cursor beyond the field gives points beyond it.
Vector2 PicturePointIn(const PicturePlace &place, int pictureW, int pictureH, int x, int y);

// The largest whole multiple of the picture's size, up to `wanted`, that a roomW x roomH room holds; 0
// where even the picture's own size does not fit.
int LargestWholeScale(int pictureW, int pictureH, int roomW, int roomH, int wanted);

#endif // KORVANDEL_PICTURE_PLACE_H
