// present.cpp: the picture's changed rectangles, blitted to SDL's window surface (on Wayland, to the
// window's own shared-memory buffers: see wayland/wayland.h).
//
// No OpenGL and no SDL_Renderer: under a software X server their path costs many times the CPU of a few
// rectangle copies into the window's shared-memory surface. The blinking recording mark is drawn onto the
// window surface after the picture, so it is seen but never recorded.
//
// The window has the picture's size, a whole multiple of it on a high-density screen, is smaller on a
// screen too short for it (window_fit.h), or has whatever size the desktop gives it (full screen, a tile,
// a maximised window, a window manager's or a user's resize): the picture is shown at its place there
// (picture_place.h), scaled where that is not its own size (picture_scale.h), each changed rectangle sent
// as the window pixels that show it, and the window around the place is black.
// Every rectangle sent to the window is clipped to its current surface, which SDL makes anew after a size
// change, so nothing ever reaches past the window's real size.

#include "present.h"
#include "desktop.h"
#include "picture.h"
#include "picture_place.h"
#include "picture_scale.h"
#include "raylib.h"
#include "recording.h"
#include "wayland.h"
#include "window_fit.h"

#include <cstdlib>

namespace
{

constexpr int OUTSIDE_RECTS = 4; // the strips around the picture, in a window larger than its place

constexpr int MARK_RADIUS = 6;        // the recording mark: a red dot in the bottom-right corner
constexpr int MARK_INSET = 16;        // its centre's distance from the window's right and bottom edges
constexpr Uint8 MARK_RED = 255;       // the mark's colour, (255, 32, 32): a bright red that stands out
constexpr Uint8 MARK_GREEN_BLUE = 32; // against any picture, whatever colours it draws

// The part of `rect` that lies inside a w x h surface (w or h 0 when none does).
SDL_Rect ClipToSurface(SDL_Rect rect, int w, int h)
{
    const int x0 = SDL_max(rect.x, 0);
    const int y0 = SDL_max(rect.y, 0);
    const int x1 = SDL_min(rect.x + rect.w, w);
    const int y1 = SDL_min(rect.y + rect.h, h);
    return SDL_Rect{x0, y0, SDL_max(x1 - x0, 0), SDL_max(y1 - y0, 0)};
}

// Where the target shows the picture (picture_place.h).
PicturePlace PlaceIn(const SDL_Surface *target)
{
    return PlacePicture(desktop.present.source->w, desktop.present.source->h, target->w, target->h);
}

// Whether the surface holds the picture's own pixel layout, 0x00RRGGBB in 32 bits.
bool PictureLayout(const SDL_Surface *surface)
{
    const SDL_PixelFormat *format = surface->format;
    return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 &&
           format->Bmask == 0xFF;
}

// Brings `area` of the target (window coordinates, inside the picture's place) up to date with the
// picture: copied where it is shown at its own size, else scaled.
void ShowPictureArea(SDL_Surface *target, SDL_Rect area)
{
    const SDL_Surface *source = desktop.present.source;
    const PicturePlace place = PlaceIn(target);
    if (PlaceIsOwnSize(place, source->w, source->h))
    {
        SDL_Rect where = area;
        SDL_BlitSurface(desktop.present.source, &area, target, &where);
    }
    else if (PictureLayout(target))
    {
        uint32_t *corner =
            (uint32_t *)target->pixels + (size_t)place.y * (size_t)(target->pitch / 4) + place.x;
        ScalePictureInto(GetPictureView(), corner, target->pitch / 4, place.w, place.h,
                         PictureRect{area.x - place.x, area.y - place.y, area.w, area.h});
    }
    else
    {
        // A window of another pixel layout: SDL converts as it stretches the picture pixels the area shows.
        const int left = area.x - place.x;
        const int top = area.y - place.y;
        const int x0 = PictureCoordinate(left, place.w, source->w);
        const int y0 = PictureCoordinate(top, place.h, source->h);
        const int x1 = PictureCoordinate(left + area.w - 1, place.w, source->w) + 1;
        const int y1 = PictureCoordinate(top + area.h - 1, place.h, source->h) + 1;
        SDL_Rect from = {x0, y0, x1 - x0, y1 - y0};
        SDL_BlitScaled(desktop.present.source, &from, target, &area);
    }
}

// The window rectangle to send for a changed picture rectangle, clipped to the target.
SDL_Rect WindowRectOf(const PictureRect &changed, const SDL_Surface *target)
{
    const PicturePlace place = PlaceIn(target);
    const PictureRect shown =
        WindowRectShowing(changed, place.w, place.h, desktop.present.source->w, desktop.present.source->h);
    return ClipToSurface(SDL_Rect{shown.x + place.x, shown.y + place.y, shown.w, shown.h}, target->w,
                         target->h);
}

// Blackens the window around the picture's place and adds those strips to `rects`; returns how many.
int ClearOutsidePicture(SDL_Surface *target, SDL_Rect *rects)
{
    const PicturePlace place = PlaceIn(target);
    const int right = place.x + place.w;
    const int bottom = place.y + place.h;
    const SDL_Rect strips[OUTSIDE_RECTS] = {
        {0, 0, target->w, place.y},                   // above the picture, full width
        {0, bottom, target->w, target->h - bottom},   // below it
        {0, place.y, place.x, place.h},               // left of it
        {right, place.y, target->w - right, place.h}, // right of it
    };
    int added = 0;
    for (const SDL_Rect &strip : strips)
    {
        if (strip.w > 0 && strip.h > 0)
        {
            SDL_FillRect(target, &strip, SDL_MapRGB(target->format, 0, 0, 0));
            rects[added++] = strip;
        }
    }
    return added;
}

// The recording mark's centre: near the bottom-right corner of the picture as the window shows it.
SDL_Point MarkCentre(const SDL_Surface *target)
{
    const PicturePlace place = PlaceIn(target);
    return SDL_Point{SDL_min(place.x + place.w, target->w) - MARK_INSET,
                     SDL_min(place.y + place.h, target->h) - MARK_INSET};
}

// The square the recording mark covers, inside the part of the picture the window shows.
SDL_Rect MarkArea(const SDL_Surface *target)
{
    const PicturePlace place = PlaceIn(target);
    const SDL_Point centre = MarkCentre(target);
    const SDL_Rect area = {centre.x - MARK_RADIUS, centre.y - MARK_RADIUS, 2 * MARK_RADIUS + 1,
                           2 * MARK_RADIUS + 1};
    const SDL_Rect inside =
        ClipToSurface(area, SDL_min(place.x + place.w, target->w), SDL_min(place.y + place.h, target->h));
    return inside.x >= place.x && inside.y >= place.y ? inside : SDL_Rect{0, 0, 0, 0};
}

// Draws the recording mark while it is lit, or puts the picture back under it once it goes dark; returns
// `count` plus one when that changed the window (the mark's square is then in desktop.present.rects[count]).
int ShowRecordingMark(SDL_Surface *target, int count)
{
    const bool lit = RecordingMarkLit();
    if (!lit && !desktop.present.markShown)
    {
        return count;
    }
    SDL_Rect area = MarkArea(target);
    if (area.w == 0 || area.h == 0)
    {
        desktop.present.markShown = false; // a window too small to show it
        return count;
    }
    if (lit)
    {
        // Redrawn every lit present: the picture's rectangles may just have been blitted over it.
        const Uint32 red = SDL_MapRGB(target->format, MARK_RED, MARK_GREEN_BLUE, MARK_GREEN_BLUE);
        const SDL_Point centre = MarkCentre(target);
        const int centreX = centre.x;
        const int centreY = centre.y;
        for (int dy = -MARK_RADIUS; dy <= MARK_RADIUS; ++dy)
        {
            int half = 0;
            while ((half + 1) * (half + 1) + dy * dy <= MARK_RADIUS * MARK_RADIUS + MARK_RADIUS)
            {
                ++half;
            }
            SDL_Rect span = ClipToSurface(SDL_Rect{centreX - half, centreY + dy, 2 * half + 1, 1},
                                          area.x + area.w, area.y + area.h);
            SDL_FillRect(target, &span, red);
        }
    }
    else
    {
        ShowPictureArea(target, area);
    }
    desktop.present.markShown = lit;
    desktop.present.rects[count] = area;
    return count + 1;
}

// Copies the changed tiles into a free buffer of the Wayland surface, with the recording mark, and shows it.
void PresentToWayland(void)
{
    const PictureRect *changed = nullptr;
    const int changedCount = TakeChangedRects(PRESENT_READER, &changed);
    SDL_Surface *target = AcquireWaylandBuffer(changed, changedCount);
    if (target != nullptr)
    {
        CommitWaylandBuffer(desktop.present.rects, ShowRecordingMark(target, 0));
    }
}

} // namespace

// Wraps the picture's pixels in a surface SDL can blit from.
bool InitPresent(SDL_Window *window)
{
    FreePresent();
    const PictureView view = GetPictureView();
    if (view.pixels != nullptr && IsWaylandWindow(window))
    {
        desktop.present.wayland = InitWaylandPresent(window);
        if (desktop.present.wayland)
        {
            TraceLog(LOG_INFO, "DISPLAY: Presenting through Wayland shared-memory buffers%s",
                     (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0 ? " (SDL loaded OpenGL too)" : "");
        }
        else
        {
            // SDL's Wayland driver has no framebuffer of its own: only its OpenGL one is left. The hint is
            // read at the first SDL_GetWindowSurface, just below.
            TraceLog(LOG_INFO, "DISPLAY: No Wayland shared-memory buffers, presenting through OpenGL");
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        }
    }
    if (view.pixels == nullptr || (!desktop.present.wayland && SDL_GetWindowSurface(window) == nullptr))
    {
        FreePresent();
        return false;
    }
    desktop.present.source = SDL_CreateRGBSurfaceWithFormatFrom(view.pixels, view.width, view.height, 32,
                                                                view.pitch * 4, SDL_PIXELFORMAT_RGB888);
    desktop.present.rects =
        (SDL_Rect *)calloc((size_t)(MaxPictureRects() + OUTSIDE_RECTS + 1), sizeof(SDL_Rect));
    if (desktop.present.source == nullptr || desktop.present.rects == nullptr)
    {
        FreePresent();
        return false;
    }
    return true;
}

// Frees the wrapper surface (the pixels stay the picture's).
void FreePresent(void)
{
    FreeWaylandPresent();
    if (desktop.present.source != nullptr)
    {
        SDL_FreeSurface(desktop.present.source);
    }
    free(desktop.present.rects);
    desktop.present = DesktopPresent{};
}

// Makes the next present send the whole window: the picture and the black beyond it.
void RequestWholeWindowPresent(void)
{
    desktop.present.wholeWindow = true;
    RequestWholePicture(PRESENT_READER);
}

// Sends the changed rectangles (or the whole window, when its surface is new or its content was lost).
void PresentPicture(SDL_Window *window)
{
    // SDL hands out a new surface of the window's current size once it has seen a size change.
    if (desktop.present.wayland)
    {
        PresentToWayland();
        return;
    }
    SDL_Surface *target = SDL_GetWindowSurface(window);
    if (target == nullptr || desktop.present.source == nullptr)
    {
        return;
    }
    if (target != desktop.present.shownSurface || target->w != desktop.present.shownWidth ||
        target->h != desktop.present.shownHeight)
    {
        desktop.present.shownSurface = target;
        desktop.present.shownWidth = target->w;
        desktop.present.shownHeight = target->h;
        RequestWholeWindowPresent();
    }
    int count = 0;
    if (desktop.present.wholeWindow)
    {
        count = ClearOutsidePicture(target, desktop.present.rects);
        desktop.present.wholeWindow = false;
    }
    const PictureRect *changed = nullptr;
    const int changedCount = TakeChangedRects(PRESENT_READER, &changed);
    for (int i = 0; i < changedCount; ++i)
    {
        const SDL_Rect area = WindowRectOf(changed[i], target);
        if (area.w == 0 || area.h == 0)
        {
            continue; // wholly outside the window
        }
        ShowPictureArea(target, area);
        desktop.present.rects[count++] = area;
    }
    const int shown = ShowRecordingMark(target, count);
    if (shown > 0)
    {
        SDL_UpdateWindowSurfaceRects(window, desktop.present.rects, shown);
    }
}
