// display.cpp: what a player is told when no display can be reached, the same on every system.

#include "display.h"
#include "desktop.h"

#include "raylib.h"

#include <SDL.h>

namespace
{

// Whether SDL has a video driver of this name (as SDL compares them: case aside).
bool HasVideoDriver(const char *name, size_t length)
{
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    {
        const char *driver = SDL_GetVideoDriver(i);
        if (SDL_strlen(driver) == length && SDL_strncasecmp(driver, name, length) == 0)
        {
            return true;
        }
    }
    return false;
}

// Whether SDL_VIDEODRIVER is set and names, in its comma-separated list, no driver that SDL has: then
// SDL never tried any display.
bool AsksForMissingDriver(const char *asked)
{
    if (asked == nullptr || asked[0] == '\0')
    {
        return false;
    }
    for (const char *name = asked; name != nullptr;)
    {
        const char *comma = SDL_strchr(name, ',');
        const size_t length = comma != nullptr ? (size_t)(comma - name) : SDL_strlen(name);
        if (HasVideoDriver(name, length))
        {
            return false;
        }
        name = comma != nullptr ? comma + 1 : nullptr;
    }
    return true;
}

// Writes the warning for a SDL_VIDEODRIVER that asks for drivers SDL does not have, naming those it has.
void DescribeMissingDriver(const char *asked, char *text, size_t size)
{
    int written =
        SDL_snprintf(text, size,
                     "DISPLAY: SDL_VIDEODRIVER=\"%s\" asks for a video driver that is not there; this "
                     "SDL has",
                     asked);
    for (int i = 0; i < SDL_GetNumVideoDrivers() && written >= 0 && (size_t)written < size; ++i)
    {
        written += SDL_snprintf(text + written, size - (size_t)written, "%s %s", i == 0 ? "" : ",",
                                SDL_GetVideoDriver(i));
    }
    if (written >= 0 && (size_t)written < size)
    {
        SDL_snprintf(text + written, size - (size_t)written,
                     ". Unset SDL_VIDEODRIVER to let the game choose, or name one of these");
    }
}

} // namespace

void WarnNoDisplay(void)
{
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    if (AsksForMissingDriver(asked))
    {
        DescribeMissingDriver(asked, desktop.display.noDisplayWarning,
                              sizeof desktop.display.noDisplayWarning);
    }
    else
    {
        DescribeUnreachableDisplay(desktop.display.noDisplayWarning, sizeof desktop.display.noDisplayWarning);
    }
    TraceLog(LOG_WARNING, "%s", desktop.display.noDisplayWarning);
}

void DescribeNoWindow(const char *title, WindowFailure failure, char *text, size_t size)
{
    const char *what = "";
    const char *help = "";
    switch (failure)
    {
    case WINDOW_NO_DISPLAY:
        what = "no display could be reached";
        // What WarnNoDisplay said for this system, without the log's "DISPLAY: " in front.
        help = SDL_strchr(desktop.display.noDisplayWarning, ':') != nullptr
                   ? SDL_strchr(desktop.display.noDisplayWarning, ':') + 2
                   : "Start the game from a desktop session";
        break;
    case WINDOW_REFUSED:
        what = "the system did not make it";
        help = "Close a few other programs, or restart the computer, then start the game again. If it still "
               "fails, updating the graphics driver may help";
        break;
    case WINDOW_NO_PICTURE:
        what = "its picture cannot be shown in the window the system made";
        help = "Updating the graphics driver, or choosing another colour depth or display for the desktop, "
               "may help; then start the game again";
        break;
    }
    SDL_snprintf(
        text, size,
        "%s could not open its window: %s.\n\n%s.\n\nTo see everything the game did, start it from a "
        "Command Prompt with its output sent to a file (the program's name, then > log.txt).",
        title, what, help);
}

void ShowNoWindow(const char *title, WindowFailure failure)
{
    char text[2 * DISPLAY_WARNING_SIZE];
    DescribeNoWindow(title, failure, text, sizeof text);
    ShowFailure(title, text);
}
