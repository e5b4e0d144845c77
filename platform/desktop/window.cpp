// window.cpp: the desktop window, its events and the frame's wait, on SDL.
//
// Events are only read where common/core.cpp asks for them (the frame's end, a minimised window), and fold
// into its pending input. F12 and Ctrl+F12 are the desktop's own: what they ask for, and everything done
// with a picture just shown, sits together in one section below.

#include "window.h"
#include "backend.h"
#include "picture.h"
#include "present.h"
#include "recording.h"
#include "screenshot.h"
#include "system.h"

#include "raylib.h"

#include <SDL.h>

namespace
{

struct Window
{
    SDL_Window *window;
    int screenshots; // F12 presses gathered in this frame
};

Window window = {};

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
        window.screenshots++;
    }
}

// Shows the picture, and hands it to a recording that runs.
void PresentFrame(void)
{
    PresentPicture(window.window);
    RecordPresentedFrame(MonotonicNs());
}

// Saves the screenshots asked for: nothing has drawn since the present, so the picture is the one on screen.
void FinishBackendFrame(void)
{
    for (; window.screenshots > 0; window.screenshots--)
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

// Folds one SDL event into the pending input.
void HandleEvent(const SDL_Event &event, FrameInput *input)
{
    switch (event.type)
    {
    case SDL_QUIT:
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
        break;
    case SDL_MOUSEMOTION:
        input->mouse = Vector2{(float)event.motion.x, (float)event.motion.y};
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

// Whether windows of this SDL video driver can be seen. SDL's offscreen and dummy drivers show nothing, so
// they are used only when asked for by name (SDL_VIDEODRIVER), as the headless tests do.
bool ShowsOnScreen(const char *driver)
{
    const bool invisible =
        driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    return !invisible || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// Says why the window could not be opened, and lets go of SDL's video.
bool RefuseWindow(const char *why)
{
    TraceLog(LOG_WARNING, "%s", why);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return false;
}

} // namespace

// Opens the SDL window, centred and of a fixed size, with the picture's presenting.
bool OpenBackendWindow(int width, int height, const char *title)
{
    OpenClosedStandardDescriptors(); // before anything opens a file
    // SDL's software framebuffer: under Xvfb its OpenGL path costs many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    char why[256];
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        SDL_snprintf(why, sizeof why, "SDL: %s", SDL_GetError());
        return RefuseWindow(why);
    }
    if (!ShowsOnScreen(SDL_GetCurrentVideoDriver()))
    {
        // SDL falls back to an invisible driver when it reaches no display; a player would get a game that
        // runs where nobody can see it.
        return RefuseWindow("DISPLAY: No display could be reached");
    }
    SDL_Window *opened = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_SHOWN);
    if (opened == nullptr || !InitPresent(opened))
    {
        SDL_snprintf(why, sizeof why, "SDL: %s", SDL_GetError());
        if (opened != nullptr)
        {
            SDL_DestroyWindow(opened);
        }
        return RefuseWindow(why);
    }
    window = Window{};
    window.window = opened;
    IgnoreFileSizeSignal(); // screenshots and recordings are written while the window is open
    TraceLog(LOG_INFO, "DISPLAY: Window opened: %d x %d, %s video", width, height,
             SDL_GetCurrentVideoDriver());
    return true;
}

// Finishes a recording that runs, then closes the window and SDL's video.
void CloseBackendWindow(void)
{
    StopRecording(MonotonicNs()); // a recording running at the close is finished, not cut off
    FreePresent();
    SDL_DestroyWindow(window.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
    window = Window{};
    RestoreFileSizeSignal();
    TraceLog(LOG_INFO, "DISPLAY: Window closed");
}

// The window InitWindow opened (see window.h).
SDL_Window *GetCoreWindow(void)
{
    return window.window;
}

// Waits for window events while minimised.
void WaitWhileMinimised(FrameInput *input)
{
    while (!input->closeRequested && (SDL_GetWindowFlags(window.window) & SDL_WINDOW_MINIMIZED) != 0)
    {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0)
        {
            break;
        }
        HandleEvent(event, input);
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

// Reads every waiting event.
void GatherBackendInput(FrameInput *input)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        HandleEvent(event, input);
    }
}
