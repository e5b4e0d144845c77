// present.cpp: the picture's changed rectangles, blitted to SDL's window surface.
//
// No OpenGL and no SDL_Renderer: under a software X server their path costs many times the CPU of a few
// rectangle copies into the window's shared-memory surface.

#include "present.h"
#include "picture.h"

#include <cstdlib>

namespace
{

struct Present
{
    SDL_Surface *source;       // the picture's own pixels, wrapped for blitting (owns nothing)
    SDL_Surface *shownSurface; // the window surface last presented to
    SDL_Rect *rects;           // room for as many rectangles as the picture can hand out
};

Present present = {};

} // namespace

// Wraps the picture's pixels in a surface SDL can blit from.
bool InitPresent(SDL_Window *window)
{
    FreePresent();
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr || SDL_GetWindowSurface(window) == nullptr)
    {
        return false;
    }
    present.source = SDL_CreateRGBSurfaceWithFormatFrom(view.pixels, view.width, view.height, 32,
                                                        view.pitch * 4, SDL_PIXELFORMAT_RGB888);
    present.rects = (SDL_Rect *)calloc((size_t)MaxPictureRects(), sizeof(SDL_Rect));
    if (present.source == nullptr || present.rects == nullptr)
    {
        FreePresent();
        return false;
    }
    return true;
}

// Frees the wrapper surface (the pixels stay the picture's).
void FreePresent(void)
{
    if (present.source != nullptr)
    {
        SDL_FreeSurface(present.source);
    }
    free(present.rects);
    present = Present{};
}

// Sends the changed rectangles (or everything, when the window's surface is new) to the window.
void PresentPicture(SDL_Window *window)
{
    SDL_Surface *target = SDL_GetWindowSurface(window);
    if (target == nullptr || present.source == nullptr)
    {
        return;
    }
    if (target != present.shownSurface)
    {
        present.shownSurface = target;
        RequestFullPresent();
    }
    const PictureRect *changed = nullptr;
    const int count = TakeChangedRects(&changed);
    for (int i = 0; i < count; ++i)
    {
        SDL_Rect from = {changed[i].x, changed[i].y, changed[i].w, changed[i].h};
        SDL_Rect where = from;
        SDL_BlitSurface(present.source, &from, target, &where);
        present.rects[i] = from;
    }
    if (count > 0)
    {
        SDL_UpdateWindowSurfaceRects(window, present.rects, count);
    }
}
