// window.h: what the layer's tests reach of window.cpp: the SDL window.

#ifndef KORVANDEL_WINDOW_H
#define KORVANDEL_WINDOW_H

struct SDL_Window;

// The window InitWindow opened, or NULL.
SDL_Window *GetCoreWindow(void);

#endif // KORVANDEL_WINDOW_H
