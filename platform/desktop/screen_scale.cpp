// screen_scale.cpp: reading the scale a desktop asks for (screen_scale.h). Each driver's own way of asking
// is in its folder; this file holds what they share.

#include "screen_scale.h"

#include <SDL.h>

int WholeScaleOfDpi(float dpi)
{
    if (!(dpi > 0.0f) || dpi > 100.0f * PLAIN_DPI)
    {
        return 1; // unknown, or no screen's
    }
    const int scale = (int)(dpi / PLAIN_DPI + 0.01f); // 191.9 from a rounded value still counts as 2
    return scale < 1 ? 1 : scale;
}

float XftDpiOf(const char *resources)
{
    if (resources == nullptr)
    {
        return 0.0f;
    }
    // One "name:\tvalue" a line; the last of a name counts, as xrdb merges them.
    float dpi = 0.0f;
    const char *line = resources;
    while (*line != '\0')
    {
        const char *end = SDL_strchr(line, '\n');
        const size_t length = end != nullptr ? (size_t)(end - line) : SDL_strlen(line);
        static const char NAME[] = "Xft.dpi:";
        if (length > sizeof NAME - 1 && SDL_strncmp(line, NAME, sizeof NAME - 1) == 0)
        {
            char value[32] = {0};
            const size_t valueLength = SDL_min(length - (sizeof NAME - 1), sizeof value - 1);
            SDL_memcpy(value, line + sizeof NAME - 1, valueLength);
            char *after = nullptr;
            const double parsed = SDL_strtod(value, &after);
            if (after != value)
            {
                dpi = (float)parsed;
            }
        }
        if (end == nullptr)
        {
            break;
        }
        line = end + 1;
    }
    return dpi;
}
