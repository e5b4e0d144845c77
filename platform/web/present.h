// present.h: the picture's changed rectangles, copied into the page's canvas.

#ifndef KORVANDEL_WEB_PRESENT_H
#define KORVANDEL_WEB_PRESENT_H

// Finds the page's canvas, sizes it to the picture and readies the copying; false if there is no canvas or
// no 2D drawing on it.
bool InitPresent(void);

// Releases what InitPresent made.
void FreePresent(void);

// Copies the parts of the picture that changed since the last call into the canvas.
void PresentPicture(void);

#endif // KORVANDEL_WEB_PRESENT_H
