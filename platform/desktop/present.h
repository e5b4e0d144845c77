// present.h: showing the software picture in the desktop window, through SDL's window surface, or on
// Wayland through shared-memory buffers on the window's own surface.

#ifndef KORVANDEL_PRESENT_H
#define KORVANDEL_PRESENT_H

#include <SDL.h>

// Prepares showing the picture (InitPicture first) in the window; false if the window has no surface.
bool InitPresent(SDL_Window *window);

// Releases what InitPresent made.
void FreePresent(void);

// Makes the next present send the whole window again, beyond the picture too (its content was lost).
void RequestWholeWindowPresent(void);

// Copies the parts of the picture that changed since the last present to the window and shows them. The
// picture sits at the window's top-left at its own size, whatever size the window has been given.
void PresentPicture(SDL_Window *window);

#endif // KORVANDEL_PRESENT_H
