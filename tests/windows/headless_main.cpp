// headless_main.cpp: runs the layer's headless tests under wine, on SDL's invisible drivers.
//
// The program chooses them itself, as test_main.cpp does on Linux: wine-run.sh starts every Windows
// program with none of the machine's variables, SDL_VIDEODRIVER among them.

#include <SDL.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
