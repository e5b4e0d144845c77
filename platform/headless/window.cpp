// window.cpp: the headless backend's window, which never opens: what the rules ask of a window when they
// run alone (checking a replay, the board's server, the benchmarks), with no display and no SDL.

#include "raylib.h"

bool IsWindowReady(void)
{
    return false;
}

// No window, so no size, as a window that is not open has none.
int GetScreenWidth(void)
{
    return 0;
}

int GetScreenHeight(void)
{
    return 0;
}
