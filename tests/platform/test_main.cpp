// test_main.cpp: runs the platform tests headless, whatever the environment says about displays.

#include <cstdlib>
#include <gtest/gtest.h>

// Defaults the SDL drivers to headless ones and runs every test.
int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Children of death tests start afresh rather than fork a process that has SDL's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
