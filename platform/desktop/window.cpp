// window.cpp: the desktop window, its events and the frame's wait, on SDL.
//
// Events are only read where common/core.cpp asks for them (the frame's end, a minimised window), and fold
// into its pending input. F12 and Ctrl+F12 are the desktop's own: what they ask for, and everything done
// with a picture just shown, sits together in one section below.

#include "backend.h"
#include "desktop.h"
#include "display.h"
#include "display_loss.h"
#include "picture.h"
#include "present.h"
#include "recording.h"
#include "screenshot.h"
#include "show_watch.h"
#include "system.h"
#include "wayland.h"
#include "window_fit.h"
#include "window_identity.h"

#include "raylib.h"

#include <SDL.h>

Desktop desktop = {};

// SDL_Quit only once no part of SDL is in use any more.
void QuitSdlIfUnused(void)
{
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
}

namespace
{

constexpr int MINIMISED_WAKE_MS = 100; // how soon a minimised window notices a request to end
constexpr int EVENT_BATCH = 64;        // events taken from SDL's queue at a time

} // namespace

//----------------------------------------------------------------------------------------------------------
// F12 and Ctrl+F12, and the picture just shown: to the window, into a recording, into screenshots
//----------------------------------------------------------------------------------------------------------

// F12 takes a screenshot once input is gathered; Ctrl+F12, with either Ctrl, starts or ends a recording.
static void AskForCapture(bool ctrl)
{
    if (ctrl)
    {
        ToggleRecording(MonotonicNs());
    }
    else
    {
        desktop.window.screenshots++;
    }
}

// Shows the picture, and hands it to a recording that runs.
void PresentFrame(void)
{
    {
        const DisplayWait wait;
        PresentPicture(desktop.window.sdl);
    }
    RecordPresentedFrame(MonotonicNs());
}

// Saves the screenshots asked for: nothing has drawn since the present, so the picture is the one on screen.
void FinishBackendFrame(void)
{
    for (; desktop.window.screenshots > 0; desktop.window.screenshots--)
    {
        SaveScreenshot();
    }
}

namespace
{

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

// Switches the window to full screen (the desktop's own size, no change of video mode) and back; the
// picture takes its place in whatever size the window then has.
void ToggleFullScreen(void)
{
    SDL_Window *window = desktop.window.sdl;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    {
        TraceLog(LOG_WARNING, "DISPLAY: Full screen was refused: %s", SDL_GetError());
        return;
    }
    TraceLog(LOG_INFO, "DISPLAY: %s", full ? "Back from full screen" : "Full screen");
    RequestWholeWindowPresent();
}

// Folds one SDL event into the pending input.
void HandleEvent(const SDL_Event &event, FrameInput *input)
{
    switch (event.type)
    {
    case SDL_QUIT:
        SayIfDisplayWentAway();
        input->closeRequested = true;
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
        {
            input->closeRequested = true;
        }
        else if (event.key.keysym.sym == SDLK_F12 && event.key.repeat == 0)
        {
            AskForCapture((event.key.keysym.mod & KMOD_CTRL) != 0);
        }
        else if (event.key.repeat == 0 &&
                 (event.key.keysym.sym == SDLK_F11 ||
                  (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)))
        {
            ToggleFullScreen(); // F11, as browsers and desktops have it; Alt+Enter, as Windows games do
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    {
        const int button = RaylibButton(event.button.button);
        if (button >= 0)
        {
            input->pressed[button] = true;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            input->closeRequested = true;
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

// SDL's filter of every event as it is queued: cursor motion only updates the latest position and is never
// queued. So a flood of motion keeps no memory, and cannot fill the queue until a key press behind it is
// dropped.
int KeepLatestMotion(void *, SDL_Event *event)
{
    if (event->type != SDL_MOUSEMOTION)
    {
        return 1;
    }
    desktop.window.mouse = PicturePointAt(desktop.window.sdl, event->motion.x, event->motion.y);
    desktop.window.moved = true;
    return 0;
}

// Folds into the input what came besides SDL's queue: the latest cursor position, a request to end.
void FoldUnqueuedInput(FrameInput *input)
{
    if (desktop.window.moved)
    {
        input->mouse = desktop.window.mouse;
        desktop.window.moved = false;
    }
    input->closeRequested = input->closeRequested || EndingSignalCaught() || WindowClosedFromOutside();
}

// The recording that runs is finished before the process ends without closing the window.
void FinishRecordingNow(void)
{
    StopRecording(MonotonicNs());
}

// A request to end came, and the display has not let the window close since.
void EndWithoutTheDisplay(void)
{
    TraceLog(LOG_WARNING, "DISPLAY: The display does not respond: the game ends without closing its window");
    FinishRecordingNow();
}

// Whether windows of this SDL video driver can be seen. SDL's offscreen and dummy drivers show nothing, so
// they are used only when asked for by name (SDL_VIDEODRIVER), as the headless tests do.
bool ShowsOnScreen(const char *driver)
{
    const bool invisible =
        driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    return !invisible || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// Says why the window titled `title` could not be opened (SDL's `why`, unless already said: nullptr), also
// to a player who sees no log, and lets go of SDL's video.
bool RefuseWindow(const char *title, WindowFailure failure, const char *why)
{
    if (why != nullptr)
    {
        TraceLog(LOG_WARNING, "%s", why);
    }
    ShowNoWindow(title, failure);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    QuitSdlIfUnused();
    return false;
}

} // namespace

// Opens the SDL window, centred and of a fixed size, with the picture's presenting.
bool OpenBackendWindow(int width, int height, const char *title)
{
    OpenClosedStandardDescriptors(); // before anything opens a file
    // SDL's software framebuffer: under Xvfb its OpenGL path costs many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGINT and SIGTERM are the layer's (CatchEndingSignals)
    char why[256];
    PreferReachableVideoDrivers();
    NameWindowsAfterMenuEntry();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TraceLog(LOG_WARNING, "SDL: %s", SDL_GetError());
        WarnNoDisplay();
        return RefuseWindow(title, WINDOW_NO_DISPLAY, nullptr);
    }
    if (!ShowsOnScreen(SDL_GetCurrentVideoDriver()))
    {
        // SDL falls back to an invisible driver when it reaches no display; a player would get a game that
        // runs where nobody can see it.
        WarnNoDisplay();
        return RefuseWindow(title, WINDOW_NO_DISPLAY, nullptr);
    }
    PrepareWindowVisual();
    const WindowSize first = FirstWindowSize(width, height);
    const Uint32 withoutOpenGL = WindowFlagsWithoutOpenGL();
    BeginShowWatch();
    // Resizable, so that the window takes the size a desktop gives it (a tiling compositor's tile, a
    // maximised window) and the picture its place there, instead of a fixed window cut off or left short.
    // Some systems make it resizable only once it is fitted to the screen (display.h).
    const Uint32 resizable = ResizableFromTheStart() ? SDL_WINDOW_RESIZABLE : 0;
    SDL_Window *opened = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.w,
                                          first.h, SDL_WINDOW_SHOWN | resizable | withoutOpenGL);
    EndShowWatch();
    ReleaseWindowFlags(withoutOpenGL);
    WindowSize shown = {width, height};
    if (opened != nullptr)
    {
        shown = FitWindowToScreen(opened, width, height);
        SDL_SetWindowResizable(opened, SDL_TRUE);
        SetGameIcon(opened);
    }
    if (opened == nullptr || !InitPresent(opened))
    {
        SDL_snprintf(why, sizeof why, "SDL: %s", SDL_GetError());
        if (opened != nullptr)
        {
            SDL_DestroyWindow(opened);
        }
        return RefuseWindow(title, opened == nullptr ? WINDOW_REFUSED : WINDOW_NO_PICTURE, why);
    }
    desktop.window = DesktopWindow{};
    desktop.window.sdl = opened;
    SDL_SetEventFilter(KeepLatestMotion, nullptr);
    CatchEndingSignals(EndWithoutTheDisplay);
    WatchDisplayConnection(opened, FinishRecordingNow);
    TraceLog(LOG_INFO, "DISPLAY: Window opened: %d x %d, %s video", width, height,
             SDL_GetCurrentVideoDriver());
    if (shown.w < width || shown.h < height)
    {
        TraceLog(LOG_INFO,
                 "DISPLAY: The screen is too small for it: the window is %d x %d, the picture scaled",
                 shown.w, shown.h);
    }
    else if (shown.w != width || shown.h != height)
    {
        TraceLog(LOG_INFO,
                 "DISPLAY: The screen's scale is %d: the window is %d x %d, the picture shown %d times",
                 ScreenWholeScale(), shown.w, shown.h, shown.w / width);
    }
    else if (WaylandBufferScale() > 1)
    {
        TraceLog(LOG_INFO, "DISPLAY: The output's scale is %d: the window's buffers are %d x %d",
                 WaylandBufferScale(), width * WaylandBufferScale(), height * WaylandBufferScale());
    }
    return true;
}

// Finishes a recording that runs, then closes the window and SDL's video.
void CloseBackendWindow(void)
{
    StopRecording(MonotonicNs()); // a recording running at the close is finished, not cut off
    {
        const DisplayWait wait;
        FreePresent();
        SDL_DestroyWindow(desktop.window.sdl);
        StopWatchingDisplayConnection();
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        QuitSdlIfUnused();
    }
    desktop.window = DesktopWindow{};
    ReleaseEndingSignals();
    TraceLog(LOG_INFO, "DISPLAY: Window closed");
}

// Waits for window events while minimised, waking now and then: a hang-up brings no event of its own.
void WaitWhileMinimised(FrameInput *input)
{
    while (!input->closeRequested && (SDL_GetWindowFlags(desktop.window.sdl) & SDL_WINDOW_MINIMIZED) != 0)
    {
        SDL_Event event;
        int got = 0;
        {
            const DisplayWait wait;
            got = SDL_WaitEventTimeout(&event, MINIMISED_WAKE_MS);
        }
        if (got != 0)
        {
            HandleEvent(event, input);
        }
        FoldUnqueuedInput(input);
    }
}

// Sleeps until the frame's deadline; each frame is shown.
int WaitForFrames(FrameSchedule *schedule)
{
    if (schedule->fps > 0)
    {
        const int64_t now = MonotonicNs();
        const int64_t deadline = NextFrameDeadline(schedule, now);
        if (deadline > now)
        {
            SleepUntil(deadline);
        }
    }
    return 1;
}

// Where the pointer is over the window just shown: from the pointer's entering it (which SDL may have read
// already), else where X11 and Windows can tell at any time, the pointer on the screen. Wayland tells only
// at the entering.
bool PointerAtOpen(Vector2 *position)
{
    SDL_PumpEvents();
    int x = 0;
    int y = 0;
    if (SDL_GetMouseFocus() == desktop.window.sdl)
    {
        SDL_GetMouseState(&x, &y);
    }
    else
    {
        const char *driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || (SDL_strcmp(driver, "x11") != 0 && SDL_strcmp(driver, "windows") != 0))
        {
            return false;
        }
        int windowX = 0;
        int windowY = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(desktop.window.sdl, &windowX, &windowY);
        x -= windowX;
        y -= windowY;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(desktop.window.sdl, &width, &height);
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        return false;
    }
    *position = PicturePointAt(desktop.window.sdl, x, y);
    return true;
}

// Reads every waiting event. One pump: SDL_PollEvent pumps again for every event it returns, which under a
// flood of motion never empties the queue, and frames and Escape wait behind it.
void GatherBackendInput(FrameInput *input)
{
    {
        const DisplayWait wait;
        SDL_PumpEvents();
    }
    SDL_Event events[EVENT_BATCH];
    int count = 0;
    while ((count = SDL_PeepEvents(events, EVENT_BATCH, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            HandleEvent(events[i], input);
        }
    }
    FoldUnqueuedInput(input);
}
