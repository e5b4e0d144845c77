// present.cpp: the picture's changed rectangles, put into the canvas with the 2D context's putImageData.
//
// The canvas wants bytes in R, G, B, A order, the picture holds 0x00RRGGBB words, so each changed
// rectangle is converted into a staging buffer first and handed to the page from there, without a copy.

#include "present.h"
#include "page.h"
#include "picture.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(int, OpenCanvas, (int width, int height), {
    const canvas = Module["canvas"] || document.getElementById("canvas");
    const context = canvas ? canvas.getContext("2d", {alpha: false}) : null;
    if (!context) {
        return 0;
    }
    canvas.width = width;
    canvas.height = height;
    Module["korvandelCanvas"] = canvas;
    Module["korvandelContext"] = context;
    return 1;
});

EM_JS(void, PutCanvasRect, (const uint32_t *rgba, int x, int y, int w, int h), {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    Module["korvandelContext"].putImageData(new ImageData(bytes, w, h), x, y);
});
// clang-format on

namespace
{

// The canvas's byte order of a picture pixel, read as a little-endian word: R, G, B, then opaque alpha.
inline uint32_t CanvasPixel(uint32_t pixel)
{
    return 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
}

} // namespace

// Points the presenting at the page's canvas, sized as the picture.
bool InitPresent(void)
{
    FreePresent();
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr || OpenCanvas(view.width, view.height) == 0)
    {
        return false;
    }
    page.present.staging = (uint32_t *)calloc((size_t)view.width * (size_t)view.height, sizeof(uint32_t));
    return page.present.staging != nullptr;
}

// Frees the staging buffer.
void FreePresent(void)
{
    free(page.present.staging);
    page.present.staging = nullptr;
}

// Converts and puts each changed rectangle into the canvas.
void PresentPicture(void)
{
    const PictureView view = GetPictureView();
    if (page.present.staging == nullptr || view.pixels == nullptr)
    {
        return;
    }
    const PictureRect *changed = nullptr;
    const int count = TakeChangedRects(PRESENT_READER, &changed);
    for (int i = 0; i < count; ++i)
    {
        const PictureRect &rect = changed[i];
        uint32_t *out = page.present.staging;
        for (int y = rect.y; y < rect.y + rect.h; ++y)
        {
            const uint32_t *row = view.pixels + y * view.pitch + rect.x;
            for (int x = 0; x < rect.w; ++x)
            {
                *out++ = CanvasPixel(row[x]);
            }
        }
        PutCanvasRect(page.present.staging, rect.x, rect.y, rect.w, rect.h);
    }
}
