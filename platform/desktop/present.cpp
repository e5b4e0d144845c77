// present.cpp: the picture's changed rectangles, blitted to SDL's window surface.
//
// No OpenGL and no SDL_Renderer: under a software X server their path costs many times the CPU of a few
// rectangle copies into the window's shared-memory surface. The blinking recording mark is drawn onto the
// window surface after the picture, so it is seen but never recorded.

#include "present.h"
#include "picture.h"
#include "recording.h"

#include <cstdlib>

namespace
{

struct Present
{
    SDL_Surface *source;       // the picture's own pixels, wrapped for blitting (owns nothing)
    SDL_Surface *shownSurface; // the window surface last presented to
    SDL_Rect *rects;           // room for as many rectangles as the picture can hand out, and the mark's
    bool markShown;            // the window shows the recording mark
};

constexpr int MARK_RADIUS = 6;  // the recording mark: a red dot in the bottom-right corner
constexpr int MARK_INSET = 16;  // its centre's distance from the window's right and bottom edges
constexpr Uint8 MARK_RED = 255; // pure red, brighter than the hazards' red
constexpr Uint8 MARK_GREEN_BLUE = 32;

Present present = {};

// The square the recording mark covers on a window surface.
SDL_Rect MarkArea(const SDL_Surface *target)
{
    return SDL_Rect{target->w - MARK_INSET - MARK_RADIUS, target->h - MARK_INSET - MARK_RADIUS,
                    2 * MARK_RADIUS + 1, 2 * MARK_RADIUS + 1};
}

// Draws the recording mark while it is lit, or puts the picture back under it once it goes dark; returns
// `count` plus one when that changed the window (the mark's square is then in present.rects[count]).
int ShowRecordingMark(SDL_Surface *target, int count)
{
    const bool lit = RecordingMarkLit();
    if (!lit && !present.markShown)
    {
        return count;
    }
    SDL_Rect area = MarkArea(target);
    if (lit)
    {
        // Redrawn every lit present: the picture's rectangles may just have been blitted over it.
        const Uint32 red = SDL_MapRGB(target->format, MARK_RED, MARK_GREEN_BLUE, MARK_GREEN_BLUE);
        for (int dy = -MARK_RADIUS; dy <= MARK_RADIUS; ++dy)
        {
            int half = 0;
            while ((half + 1) * (half + 1) + dy * dy <= MARK_RADIUS * MARK_RADIUS + MARK_RADIUS)
            {
                ++half;
            }
            SDL_Rect span = {area.x + MARK_RADIUS - half, area.y + MARK_RADIUS + dy, 2 * half + 1, 1};
            SDL_FillRect(target, &span, red);
        }
    }
    else
    {
        SDL_Rect where = area;
        SDL_BlitSurface(present.source, &area, target, &where);
    }
    present.markShown = lit;
    present.rects[count] = area;
    return count + 1;
}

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
    present.rects = (SDL_Rect *)calloc((size_t)MaxPictureRects() + 1, sizeof(SDL_Rect));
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
    const int shown = ShowRecordingMark(target, count);
    if (shown > 0)
    {
        SDL_UpdateWindowSurfaceRects(window, present.rects, shown);
    }
}
