// core.cpp: the page's canvas as the window, its pointer input and the frame loop's pacing.
//
// The game's loop stays a loop: EndDrawing gives the browser back its thread through Asyncify whenever the
// game has run every frame the clock has reached, and resumes in the next animation frame. There the input
// that arrived meanwhile is gathered once, and the frames due by then run one after another, each seeing
// the same cursor and a press in the first of them only. The picture is shown once per animation frame.

#include "frame_clock.h"
#include "picture.h"
#include "present.h"
#include "random.h"
#include "storage.h"

#include "raylib.h"

#include <emscripten.h>

namespace
{

constexpr int MOUSE_BUTTONS = 3; // raylib's left, right and middle

struct Core
{
    bool open;
    int width;
    int height;
    Vector2 mouse;               // gathered at the start of this animation frame
    bool pressed[MOUSE_BUTTONS]; // for the first game frame after the gather only
    FrameClock clock;
    int framesLeft;    // game frames still to run in this animation frame
    double gameFrames; // since the window opened, for the page's figures
};

Core core = {};

} // namespace

// clang-format off
// The page's side of the input is pointer.js: events between two animation frames fold into one pending
// record, in the game's pixels.
EM_JS(void, ListenToCanvas, (), {
    KorvandelPointer.listen(Module["korvandelCanvas"]);
});

EM_JS(void, TakePendingInput, (float *mouse, bool *pressed), {
    const input = KorvandelPointer.input;
    HEAPF32[mouse >> 2] = input.x;
    HEAPF32[(mouse >> 2) + 1] = input.y;
    for (let i = 0; i < 3; i++) {
        HEAPU8[pressed + i] = input.pressed[i];
        input.pressed[i] = 0;
    }
});

EM_JS(void, SetPageTitle, (const char *title), {
    document.title = UTF8ToString(title);
});

// Counts for the page's figures (frames, and the time the game's side spent since it resumed), then sleeps
// until the browser's next animation frame; its time in ms.
EM_ASYNC_JS(double, WaitForAnimationFrame, (double gameFrames), {
    const stats = Module["korvandelStats"];
    stats.gameFrames = gameFrames;
    stats.gameMs += performance.now() - stats.resumedAt;
    const now = await new Promise((resolve) => requestAnimationFrame(resolve));
    stats.animationFrames++;
    stats.resumedAt = performance.now();
    return now;
});

EM_JS(void, StartPageStats, (), {
    Module["korvandelStats"] = {
        gameFrames: 0, animationFrames: 0, firstPictureMs: null, pixelsPut: 0, gameMs: 0,
        resumedAt: performance.now()
    };
});
// clang-format on

namespace
{

// Publishes what the page's events said since the last gather.
void GatherInput(void)
{
    float mouse[2] = {0, 0};
    TakePendingInput(mouse, core.pressed);
    core.mouse = Vector2{mouse[0], mouse[1]};
}

} // namespace

//----------------------------------------------------------------------------------------------------------
// Window
//----------------------------------------------------------------------------------------------------------

// Takes the page's canvas as the window, or ends with the fatal line when there is none to draw on.
void InitWindow(int width, int height, const char *title)
{
    if (core.open)
    {
        TraceLog(LOG_WARNING, "SYSTEM: Window is already open");
        return;
    }
    StartPageStats();
    if (width <= 0 || height <= 0 || !InitPicture(width, height) || !InitPresent())
    {
        TraceLog(LOG_WARNING, "DISPLAY: The page has no canvas to draw on");
        FreePicture();
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    const int fps = core.clock.fps;
    core = Core{};
    core.clock.fps = fps; // as on the desktop, SetTargetFPS holds whether it came before or after
    core.open = true;
    core.width = width;
    core.height = height;
    core.framesLeft = 1; // the first frame runs at once, so the page shows a picture without delay
    ListenToCanvas();
    SetPageTitle(title != nullptr ? title : "");
    SeedRandomFromClock();
    TraceLog(LOG_INFO, "DISPLAY: Canvas opened: %d x %d", width, height);
}

// Lets go of the canvas; what it shows stays on the page.
void CloseWindow(void)
{
    if (!core.open)
    {
        return;
    }
    FreePresent();
    FreePicture();
    const int fps = core.clock.fps;
    core = Core{};
    core.clock.fps = fps;
    TraceLog(LOG_INFO, "DISPLAY: Canvas closed");
}

// A page is closed by closing its tab, which ends the game with it, so only a closed window says yes.
bool WindowShouldClose(void)
{
    return !core.open;
}

// The canvas's width as given to InitWindow.
int GetScreenWidth(void)
{
    return core.width;
}

// The canvas's height as given to InitWindow.
int GetScreenHeight(void)
{
    return core.height;
}

//----------------------------------------------------------------------------------------------------------
// Frame pacing and drawing
//----------------------------------------------------------------------------------------------------------

// Sets the game frame rate; a new schedule starts with the next animation frame.
void SetTargetFPS(int fps)
{
    core.clock.fps = fps;
    core.clock.started = false;
}

// Starts a frame; the picture keeps the previous frame until drawn over.
void BeginDrawing(void) {}

// Ends a game frame; after the last one an animation frame owes, shows the picture and waits for the next
// animation frame that owes any, then gathers input.
void EndDrawing(void)
{
    if (!core.open)
    {
        return;
    }
    core.gameFrames += 1;
    for (bool &pressed : core.pressed)
    {
        pressed = false; // a press is seen by one frame only
    }
    if (--core.framesLeft > 0)
    {
        return;
    }
    PresentPicture();
    while (core.framesLeft <= 0)
    {
        const double nowMs = WaitForAnimationFrame(core.gameFrames);
        core.framesLeft = FramesToRun(&core.clock, (int64_t)(nowMs * 1e6));
    }
    GatherInput();
    MirrorStoredFiles();
}

//----------------------------------------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------------------------------------

// The cursor position gathered at the start of this animation frame's batch of game frames.
Vector2 GetMousePosition(void)
{
    return core.mouse;
}

// True in the first game frame after a press of the button.
bool IsMouseButtonPressed(int button)
{
    return button >= 0 && button < MOUSE_BUTTONS && core.pressed[button];
}
