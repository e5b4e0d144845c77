// display.cpp: Windows' desktop (see display.h). SDL's own choice of video driver is Windows' own;
// the game is a program without a console, so a failure to open its window is shown in a message box.

#include "display.h"
#include "screen_scale.h"

#include <SDL.h>
#include <windows.h>

// SDL's Windows driver is the one that reaches the desktop; there is nothing to leave out.
void PreferReachableVideoDrivers(void) {}

// Windows converts any window's pixels itself.
void PrepareWindowVisual(void) {}

bool ResizableFromTheStart(void)
{
    return false;
}

// The program is aware of each monitor's DPI (its manifest), so Windows leaves the scaling to it: 96 DPI at
// 100%, 192 at 200%.
int ScreenWholeScale(void)
{
    float horizontal = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) != 0)
    {
        return 1;
    }
    return WholeScaleOfDpi(horizontal);
}

// Windows' video driver starts wherever a desktop is; it does not where none is (a service, a session that
// ended), or where SDL_VIDEODRIVER chose another.
void DescribeUnreachableDisplay(char *text, size_t size)
{
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0')
    {
        SDL_snprintf(
            text, size,
            "DISPLAY: No window could be opened with SDL_VIDEODRIVER=\"%s\". Unset SDL_VIDEODRIVER to "
            "let the game choose",
            asked);
        return;
    }
    SDL_snprintf(text, size,
                 "DISPLAY: No window could be opened on this desktop. Start the game from the desktop of a "
                 "signed-in user, not as a service");
}

namespace
{

constexpr int TEXT_CHARACTERS = 2048;

// The UTF-8 text in UTF-16, as Windows' own calls take it (cut short where it does not fit).
void Widen(const char *text, wchar_t *wide, int characters)
{
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, characters) == 0)
    {
        wide[characters - 1] = L'\0';
    }
}

} // namespace

// A message box of the system's, in front of other windows, which the player closes with OK.
void ShowFailure(const char *title, const char *text)
{
    static wchar_t wideTitle[TEXT_CHARACTERS];
    static wchar_t wideText[TEXT_CHARACTERS];
    Widen(title, wideTitle, TEXT_CHARACTERS);
    Widen(text, wideText, TEXT_CHARACTERS);
    MessageBoxW(nullptr, wideText, wideTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}
