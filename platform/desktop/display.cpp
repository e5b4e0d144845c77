// display.cpp: what a player is told when no display can be reached, the same on every system.

#include "display.h"

#include "raylib.h"

#include <SDL.h>

namespace
{

constexpr size_t WARNING_SIZE = 512;

// What WarnNoDisplay said last, for the message that ShowNoWindow shows.
char noDisplayWarning[WARNING_SIZE];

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
        DescribeMissingDriver(asked, noDisplayWarning, sizeof noDisplayWarning);
    }
    else
    {
        DescribeUnreachableDisplay(noDisplayWarning, sizeof noDisplayWarning);
    }
    TraceLog(LOG_WARNING, "%s", noDisplayWarning);
}

void ShowNoWindow(const char *title, const char *why)
{
    char sdl[WARNING_SIZE];
    if (why == nullptr)
    {
        const char *error = SDL_GetError();
        SDL_snprintf(sdl, sizeof sdl, error[0] != '\0' ? "SDL: %s" : "%s", error);
        why = sdl;
    }
    char text[3 * WARNING_SIZE];
    // The fatal line InitWindow writes once the window is given up, then what was tried.
    SDL_snprintf(text, sizeof text,
                 "Failed to initialize Graphic Device\n\n%s\n%s\n\nStarted from a Command Prompt with its "
                 "output sent to a file (the program's name, then > log.txt), the game writes everything it "
                 "did into that file.",
                 why, noDisplayWarning);
    ShowFailure(title, text);
}
