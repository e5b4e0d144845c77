// window.cpp: the page's canvas as the window, its pointer input and the browser's animation frames.
//
// The game's loop stays a loop: the frame's wait gives the browser back its thread through Asyncify
// whenever the game has run every frame the clock has reached, and resumes in the next animation frame.
// There the input that arrived meanwhile is gathered once, and the frames due by then (never more than a
// 30 Hz screen shows in one refresh, so a starved page plays slower, not in jumps) run one after
// another (common/core.cpp runs them between two presents). The picture is shown once per animation frame.

#include "backend.h"
#include "page.h"
#include "picture.h"
#include "present.h"
#include "storage.h"

#include "raylib.h"

#include <emscripten.h>

Page page = {{0}, {nullptr}, {false, 1}};

// clang-format off
// The page's side of the input is pointer.js: events between two animation frames fold into one pending
// record, in the game's pixels.
EM_JS(void, ListenToCanvas, (), {
    KorvandelPointer.listen(Module["korvandelCanvas"]);
});

EM_JS(void, TakePendingInput, (float *mouse, bool *pressed, int buttons), {
    const input = KorvandelPointer.input;
    HEAPF32[mouse >> 2] = input.x;
    HEAPF32[(mouse >> 2) + 1] = input.y;
    for (let i = 0; i < buttons; i++) {
        HEAPU8[pressed + i] = input.pressed[i];
        input.pressed[i] = 0;
    }
});

EM_JS(void, SetPageTitle, (const char *title), {
    document.title = UTF8ToString(title);
});

// Sleeps until the browser's next animation frame; its time in ms. It is told the game frames run so far,
// which the page keeps nowhere: the browser tests read them where the page is called (tests/web/probe.js).
EM_ASYNC_JS(double, WaitForAnimationFrame, (double gameFrames), {
    return await new Promise((resolve) => requestAnimationFrame(resolve));
});
// clang-format on

// Takes the page's canvas, or says there is none to draw on.
bool OpenBackendWindow(int, int, const char *title)
{
    if (!InitPresent())
    {
        TraceLog(LOG_WARNING, "DISPLAY: The page has no canvas to draw on");
        return false;
    }
    const PictureView view = GetPictureView();
    page.window.framesHandedOut =
        1; // the first frame runs at once, so the page shows a picture without delay
    ListenToCanvas();
    SetPageTitle(title);
    TraceLog(LOG_INFO, "DISPLAY: Canvas opened: %d x %d", view.width, view.height);
    return true;
}

// Lets go of the canvas; what it shows stays on the page.
void CloseBackendWindow(void)
{
    FreePresent();
    TraceLog(LOG_INFO, "DISPLAY: Canvas closed");
}

// A page is never minimised: a tab in the background gets no animation frames instead.
void WaitWhileMinimised(FrameInput *) {}

// Puts the changed part of the picture into the canvas.
void PresentFrame(void)
{
    PresentPicture();
}

// Sleeps until the browser's next animation frame that owes any game frames; runs all it owes.
int WaitForFrames(FrameSchedule *schedule)
{
    int frames = 0;
    while (frames <= 0)
    {
        const double nowMs = WaitForAnimationFrame(page.window.framesHandedOut);
        frames = FramesDue(schedule, (int64_t)(nowMs * 1e6));
    }
    page.window.framesHandedOut += frames;
    return frames;
}

// Takes what the page's events said since the last gather.
void GatherBackendInput(FrameInput *input)
{
    float mouse[2] = {0, 0};
    TakePendingInput(mouse, input->pressed, MOUSE_BUTTONS);
    input->mouse = Vector2{mouse[0], mouse[1]};
}

// A page learns where the pointer is only from its first event over the canvas.
bool PointerAtOpen(Vector2 *)
{
    return false;
}

// Writes the game's changed files back to the page's storage.
void FinishBackendFrame(void)
{
    MirrorStoredFiles();
}
