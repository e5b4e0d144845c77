// core.cpp: the desktop window, its input and frame pacing.
//
// A frame is BeginDrawing, drawing calls into the picture, then EndDrawing, which shows the picture, sleeps
// until the frame's deadline and then gathers the SDL events that arrived meanwhile. Input is only ever
// read from the events gathered there, so the game sees one consistent snapshot per frame: events update
// a "pending" record, and the end of the gather publishes it.

#include "core.h"
#include "hangup.h"
#include "picture.h"
#include "present.h"
#include "random.h"
#include "recording.h"
#include "screenshot.h"

#include "raylib.h"

#include <SDL.h>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int MOUSE_BUTTONS = 3;       // raylib's left, right and middle
constexpr int MINIMISED_WAKE_MS = 100; // how soon a minimised window notices a hang-up
constexpr int EVENT_BATCH = 64;        // events taken from SDL's queue at a time

// What the events of the frame in progress have said so far.
struct PendingInput
{
    Vector2 mouse;
    bool pressed[MOUSE_BUTTONS];
    int screenshots; // F12 presses
};

struct Core
{
    SDL_Window *window;
    int width;
    int height;
    PendingInput pending;
    Vector2 mouse;               // published at the end of the previous frame
    bool pressed[MOUSE_BUTTONS]; // published at the end of the previous frame
    bool closeRequested;
    FramePacer pacer;
    void (*waitHook)(void); // survives the window: set by tests only
};

Core core = {};

// Sleeps until the CLOCK_MONOTONIC time `deadlineNs`, resuming after signals.
void SleepUntil(int64_t deadlineNs)
{
    timespec deadline = {};
    deadline.tv_sec = (time_t)(deadlineNs / 1000000000);
    deadline.tv_nsec = (long)(deadlineNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

// The raylib button number of an SDL button, or -1 for one the layer does not report.
int RaylibButton(Uint8 sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// Folds one SDL event into the pending input or the close flag.
void HandleEvent(const SDL_Event &event)
{
    switch (event.type)
    {
    case SDL_QUIT:
        core.closeRequested = true;
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
        {
            core.closeRequested = true;
        }
        else if (event.key.keysym.sym == SDLK_F12 && event.key.repeat == 0)
        {
            // Ctrl+F12, with either Ctrl, starts or ends a recording; F12 alone takes a screenshot.
            if ((event.key.keysym.mod & KMOD_CTRL) != 0)
            {
                ToggleRecording(MonotonicNs());
            }
            else
            {
                core.pending.screenshots++;
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    {
        const int button = RaylibButton(event.button.button);
        if (button >= 0)
        {
            core.pending.pressed[button] = true;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            core.closeRequested = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window system may have dropped what we showed: send it all again.
            RequestWholeWindowPresent();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// SDL's filter of every event as it is queued: cursor motion goes straight into the pending position and
// is never queued. So a flood of motion keeps no memory, and cannot fill the queue until a key press behind
// it is dropped.
int KeepLatestMotion(void *, SDL_Event *event)
{
    if (event->type != SDL_MOUSEMOTION)
    {
        return 1;
    }
    core.pending.mouse = Vector2{(float)event->motion.x, (float)event->motion.y};
    return 0;
}

// Reads every waiting event and publishes the input the next frame sees.
void GatherInput(void)
{
    // One pump: SDL_PollEvent pumps again for every event it returns, which under a flood of motion never
    // empties the queue, and frames and Escape wait behind it.
    SDL_PumpEvents();
    SDL_Event events[EVENT_BATCH];
    int count = 0;
    while ((count = SDL_PeepEvents(events, EVENT_BATCH, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            HandleEvent(events[i]);
        }
    }
    core.closeRequested = core.closeRequested || HangupCaught();
    core.mouse = core.pending.mouse;
    for (int i = 0; i < MOUSE_BUTTONS; ++i)
    {
        core.pressed[i] = core.pending.pressed[i];
        core.pending.pressed[i] = false;
    }
}

// Whether windows of this SDL video driver can be seen. SDL's offscreen and dummy drivers show nothing, so
// they are used only when asked for by name (SDL_VIDEODRIVER), as the headless tests do.
bool ShowsOnScreen(const char *driver)
{
    const bool invisible =
        driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    return !invisible || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// Opens /dev/null on each of standard input, output and error that was closed. Otherwise the next file or
// connection opened takes that descriptor: the display connection on standard output would receive the
// log lines, and the X server the garbage.
void OpenClosedStandardDescriptors(void)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        {
            continue;
        }
        // The lowest free descriptor is this one when those below it are open, as this loop makes them.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
        {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// Puts the window state back to what it is before InitWindow, keeping the target frame rate (as raylib
// does, SetTargetFPS holds whether it came before or after InitWindow).
void ResetWindowState(void)
{
    const int fps = core.pacer.fps;
    void (*waitHook)(void) = core.waitHook;
    core = Core{};
    core.pacer.fps = fps; // the schedule itself starts afresh with the window's first frame
    core.waitHook = waitHook;
}

} // namespace

//----------------------------------------------------------------------------------------------------------
// Window
//----------------------------------------------------------------------------------------------------------

// Opens the window and its picture, or ends the process with the fatal line.
void InitWindow(int width, int height, const char *title)
{
    OpenClosedStandardDescriptors(); // before anything opens a file
    if (core.window != nullptr)
    {
        TraceLog(LOG_WARNING, "SYSTEM: Window is already open");
        return;
    }
    // SDL's software framebuffer: under Xvfb its OpenGL path costs many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (width <= 0 || height <= 0)
    {
        TraceLog(LOG_WARNING, "DISPLAY: Invalid window size %d x %d", width, height);
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TraceLog(LOG_WARNING, "SDL: %s", SDL_GetError());
        SDL_Quit();
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    if (!ShowsOnScreen(SDL_GetCurrentVideoDriver()))
    {
        // SDL falls back to an invisible driver when it reaches no display; a player would get a game that
        // runs where nobody can see it.
        TraceLog(LOG_WARNING, "DISPLAY: No display could be reached");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    SDL_Window *window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (window == nullptr || !InitPicture(width, height) || !InitPresent(window))
    {
        TraceLog(LOG_WARNING, "SDL: %s", SDL_GetError());
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        TraceLog(LOG_FATAL, "Failed to initialize Graphic Device");
    }
    ResetWindowState();
    SDL_SetEventFilter(KeepLatestMotion, nullptr);
    core.window = window;
    core.width = width;
    core.height = height;
    SeedRandomFromClock();
    CatchHangup();
    TraceLog(LOG_INFO, "DISPLAY: Window opened: %d x %d, %s video", width, height,
             SDL_GetCurrentVideoDriver());
}

// Closes the window and releases what InitWindow acquired.
void CloseWindow(void)
{
    if (core.window == nullptr)
    {
        return;
    }
    StopRecording(MonotonicNs()); // a recording running at the close is finished, not cut off
    FreePresent();
    FreePicture();
    SDL_DestroyWindow(core.window);
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
    ResetWindowState();
    ReleaseHangup();
    TraceLog(LOG_INFO, "DISPLAY: Window closed");
}

// True once closing was asked for; waits out a minimised window.
bool WindowShouldClose(void)
{
    if (core.window == nullptr)
    {
        return true;
    }
    // Nothing in the frame loop may advance while minimised, so block here rather than spin.
    // The wait wakes now and then, as a hang-up brings no event of its own.
    while (!core.closeRequested && (SDL_GetWindowFlags(core.window) & SDL_WINDOW_MINIMIZED) != 0)
    {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, MINIMISED_WAKE_MS) != 0)
        {
            HandleEvent(event);
        }
        core.closeRequested = core.closeRequested || HangupCaught();
    }
    return core.closeRequested;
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
    core.pacer.fps = fps;
    core.pacer.started = false;
}

// The window InitWindow opened (see core.h).
SDL_Window *GetCoreWindow(void)
{
    return core.window;
}

// The frame schedule EndDrawing follows (see core.h).
FramePacer GetFramePacer(void)
{
    return core.pacer;
}

// The hook EndDrawing calls as its wait begins (see core.h).
void SetFrameWaitHook(void (*hook)(void))
{
    core.waitHook = hook;
}

// Starts a frame; the picture keeps the previous frame until drawn over.
void BeginDrawing(void) {}

// Shows the picture, waits for the frame's deadline, then gathers input (saving screenshots asked for).
void EndDrawing(void)
{
    if (core.window == nullptr)
    {
        return;
    }
    PresentPicture(core.window);
    RecordPresentedFrame(MonotonicNs()); // the picture as just shown, while a recording runs
    if (core.waitHook != nullptr)
    {
        core.waitHook();
    }
    if (core.pacer.fps > 0)
    {
        const int64_t now = MonotonicNs();
        const int64_t deadline = NextFrameDeadline(&core.pacer, now);
        if (deadline > now)
        {
            SleepUntil(deadline);
        }
    }
    // Gathering after the wait hands the next frame everything up to the moment it begins, not input that
    // is already a frame old.
    GatherInput();
    // Nothing has drawn since the present, so the picture saved is the one on screen.
    for (; core.pending.screenshots > 0; core.pending.screenshots--)
    {
        SaveScreenshot();
    }
}

//----------------------------------------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------------------------------------

// The cursor position gathered at the end of the previous frame.
Vector2 GetMousePosition(void)
{
    return core.mouse;
}

// True in the frame after a press of the button.
bool IsMouseButtonPressed(int button)
{
    return button >= 0 && button < MOUSE_BUTTONS && core.pressed[button];
}
