// absent.cpp: where the game is built without wayland-client (or for Windows), no window is a Wayland one
// of ours: SDL's own Wayland driver, if any, presents through its OpenGL framebuffer.

#include "wayland.h"

bool InitWaylandPresent(SDL_Window *)
{
    return false;
}

void FreeWaylandPresent(void) {}

SDL_Surface *AcquireWaylandBuffer(const PictureRect *, int)
{
    return nullptr;
}

void CommitWaylandBuffer(const SDL_Rect *, int) {}

bool IsWaylandWindow(SDL_Window *)
{
    return false;
}

Uint32 WindowFlagsWithoutOpenGL(void)
{
    return 0;
}

void ReleaseWindowFlags(Uint32) {}

bool WaylandConnectionBroken(SDL_Window *)
{
    return false;
}

int WaylandBufferScale(void)
{
    return 1;
}
