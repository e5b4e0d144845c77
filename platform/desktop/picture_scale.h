// picture_scale.h: the picture shown in a window smaller than itself (a screen too short for it), and the
// pointer's place in the window taken back to the picture.
//
// Each window pixel shows the picture pixel nearest its centre, nothing blended: the window shows only the
// picture's own colours, shapes keep sharp edges, and strokes two picture pixels wide (the pixel font's at
// twice its size) stay at least one window pixel wide at any scale down to a half. The page shows its
// picture the same way. The pointer maps back through the same rule, so the picture pixel under the
// pointer is the one the picture's coordinates name.
//
// Whether a window shows the picture scaled is window_fit.h's to say.

#ifndef KORVANDEL_PICTURE_SCALE_H
#define KORVANDEL_PICTURE_SCALE_H

#include "picture.h"

#include <cstdint>

// The picture coordinate shown at window coordinate `at`, on one axis of `windowSize` window pixels
// showing `pictureSize` picture pixels. Positions outside the window follow the same line.
int PictureCoordinate(int at, int windowSize, int pictureSize);

// The window pixels that show any of the picture pixels in `rect`, in window coordinates.
PictureRect WindowRectShowing(PictureRect rect, int windowW, int windowH, int pictureW, int pictureH);

// Fills `area` (window coordinates, inside the window) of a windowW x windowH target, 32-bit pixels with
// rows `targetPitch` pixels apart, from the picture.
void ScalePictureInto(const PictureView &picture, uint32_t *target, int targetPitch, int windowW, int windowH,
                      PictureRect area);

#endif // KORVANDEL_PICTURE_SCALE_H
