// core.cpp: the window, frame pacing and input calls of raylib.h, over the backend's window.
//
// A frame is BeginDrawing, drawing calls into the picture, then EndDrawing: it shows the picture, waits for
// the frame's deadline and then gathers the input that arrived meanwhile. Input is only ever read from what
// was gathered there, so the game sees one consistent snapshot per frame: the backend folds its events into
// a pending record, and the end of the gather publishes it. A backend that may show a picture only now and
// then (a page, when the browser paints) runs every frame due by then between two presents; those frames
// all see the same input, and a press in the first of them only.

#include "backend.h"
#include "core.h"
#include "picture.h"
#include "random.h"
#include "test_seam.h"

#include "raylib.h"

namespace
{

struct Core
{
    bool open;
    bool unshown; // a window of the picture only: nothing shown, no pacing, no input
    int width;
    int height;
    FrameInput pending;          // what the backend has gathered since the last publish
    Vector2 mouse;               // published at the end of the previous frame
    bool pressed[MOUSE_BUTTONS]; // published for the frame after the gather only
    FrameSchedule schedule;
    int framesLeft; // frames still to run before the next present
};

Core core = {};

// Puts the window state back to what it is before InitWindow, keeping the target frame rate (as raylib
// does, SetTargetFPS holds whether it came before or after InitWindow).
void ResetWindowState(void)
{
    const int fps = core.schedule.fps;
    core = Core{};
    core.schedule.fps = fps; // the schedule itself starts afresh with the window's first frame
}

// Takes what the backend has gathered and publishes the input the next frame sees.
void GatherInput(void)
{
    GatherBackendInput(&core.pending);
    core.mouse = core.pending.mouse;
    for (int i = 0; i < MOUSE_BUTTONS; ++i)
    {
        core.pressed[i] = core.pending.pressed[i];
        core.pending.pressed[i] = false;
    }
}

} // namespace

//----------------------------------------------------------------------------------------------------------
// Window
//----------------------------------------------------------------------------------------------------------

// Opens the window and its picture, or ends the process with the fatal line.
void InitWindow(int width, int height, const char *title)
{
    if (core.open)
    {
        TraceLog(LOG_WARNING, "SYSTEM: Window is already open");
        return;
    }
    if (width <= 0 || height <= 0)
    {
        TraceLog(LOG_WARNING, "DISPLAY: Invalid window size %d x %d", width, height);
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    if (!InitPicture(width, height) || !OpenBackendWindow(width, height, title != nullptr ? title : ""))
    {
        FreePicture();
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    ResetWindowState();
    core.open = true;
    core.width = width;
    core.height = height;
    // The disc starts where the player expects it: under the pointer, or in the middle of the field.
    core.mouse = Vector2{(float)(width / 2), (float)(height / 2)};
    Vector2 pointer = {0, 0};
    if (PointerAtOpen(&pointer))
    {
        core.mouse = pointer;
    }
    core.pending.mouse = core.mouse;
    core.framesLeft = 1; // the first frame is shown as soon as it ends
    SeedRandomFromClock();
}

// Opens the picture of a window that is never shown (see core.h).
bool InitUnshownWindow(int width, int height)
{
    if (core.open || width <= 0 || height <= 0 || !InitPicture(width, height))
    {
        return false;
    }
    ResetWindowState();
    core.open = true;
    core.unshown = true;
    core.width = width;
    core.height = height;
    SeedRandomFromClock();
    return true;
}

// Closes the window and releases what InitWindow acquired.
void CloseWindow(void)
{
    if (!core.open)
    {
        return;
    }
    if (!core.unshown)
    {
        CloseBackendWindow();
    }
    FreePicture();
    ResetWindowState();
}

// True once closing was asked for; waits out a minimised window.
bool WindowShouldClose(void)
{
    if (!core.open)
    {
        return true;
    }
    if (core.unshown)
    {
        return false; // nothing there to close
    }
    // Nothing in the frame loop may advance while minimised, so the backend blocks rather than spins.
    WaitWhileMinimised(&core.pending);
    return core.pending.closeRequested;
}

// True while the window is open.
bool IsWindowReady(void)
{
    return core.open;
}

// The window's width as given to InitWindow.
int GetScreenWidth(void)
{
    return core.width;
}

// The window's height as given to InitWindow.
int GetScreenHeight(void)
{
    return core.height;
}

//----------------------------------------------------------------------------------------------------------
// Frame pacing and drawing
//----------------------------------------------------------------------------------------------------------

// Sets the frame rate EndDrawing holds; a new schedule starts with the next frame.
void SetTargetFPS(int fps)
{
    core.schedule.fps = fps;
    core.schedule.started = false;
}

#ifdef KORVANDEL_TEST_SEAM
// The schedule as it stands, for the tests' build (test_seam.h).
FrameSchedule SeamFrameSchedule(void)
{
    return core.schedule;
}
#endif

// Starts a frame; the picture keeps the previous frame until drawn over.
void BeginDrawing(void) {}

// Shows the picture, waits for the frame's deadline, then gathers input; between two presents, only ends
// the frame.
void EndDrawing(void)
{
    if (!core.open)
    {
        return;
    }
    for (bool &pressed : core.pressed)
    {
        pressed = false; // a press is seen by one frame only
    }
    if (core.unshown)
    {
        return;
    }
    if (--core.framesLeft > 0)
    {
        return;
    }
    PresentFrame();
    AtFrameWaitBegins();
    core.framesLeft = WaitForFrames(&core.schedule);
    // Gathering after the wait hands the next frame everything up to the moment it begins, not input that
    // is already a frame old.
    GatherInput();
    FinishBackendFrame();
}

//----------------------------------------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------------------------------------

// The cursor position gathered at the end of the previous frame; before the first, where it was as the
// window opened.
Vector2 GetMousePosition(void)
{
    return core.mouse;
}

// True in the frame after a press of the button.
bool IsMouseButtonPressed(int button)
{
    return button >= 0 && button < MOUSE_BUTTONS && core.pressed[button];
}
