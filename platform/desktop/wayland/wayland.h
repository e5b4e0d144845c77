// wayland.h: what SDL's Wayland driver lacks and this folder adds: the picture shown on the window's own
// surface through shared memory, a window made without OpenGL, and a look at the compositor's connection.
//
// SDL's Wayland driver has no window framebuffer, and its OpenGL fallback costs milliseconds of software
// rendering a frame. Here the picture's changed tiles go instead into wl_shm buffers attached straight to
// the surface SDL made for the window. CMake builds this folder where wayland-client is found; elsewhere
// (and on Windows) wayland/absent.cpp answers every call "not on Wayland".

#ifndef KORVANDEL_WAYLAND_H
#define KORVANDEL_WAYLAND_H

#include "picture.h"

#include <SDL.h>

// Starts presenting the picture (InitPicture first) to the window's Wayland surface; false when the window
// is not a Wayland one or the compositor does not give what is needed (then nothing is left behind).
bool InitWaylandPresent(SDL_Window *window);

// Releases the buffers, their memory and the event queue (before the window goes).
void FreeWaylandPresent(void);

// A free buffer, as a surface of the picture's size, brought up to date with the picture including the
// `count` changed rectangles; NULL when the compositor still holds every buffer (the changes are kept for
// the next try).
SDL_Surface *AcquireWaylandBuffer(const PictureRect *changed, int count);

// Shows the acquired buffer. `drawn` are rectangles painted into it beyond the picture (the recording mark):
// they are sent, and restored from the picture the next time this buffer is used.
void CommitWaylandBuffer(const SDL_Rect *drawn, int count);

// Device pixels per window pixel of the Wayland window being presented to: the output's scale, which its
// buffers are made at; 1 for any other window.
int WaylandBufferScale(void);

// Whether the window's driver is SDL's Wayland one.
bool IsWaylandWindow(SDL_Window *window);

// Flags for SDL_CreateWindow that keep SDL from loading OpenGL for a Wayland window (the picture needs none
// on the shared-memory path, and the OpenGL fallback makes the window an OpenGL one itself); 0 where SDL's
// video is not Wayland's. ReleaseWindowFlags once the window is made (or failed).
Uint32 WindowFlagsWithoutOpenGL(void);
void ReleaseWindowFlags(Uint32 flags);

// Whether the window's connection to its Wayland compositor has failed (false for any other window).
bool WaylandConnectionBroken(SDL_Window *window);

#endif // KORVANDEL_WAYLAND_H
