// test_main.cpp: runs the platform tests headless, whatever the environment says about displays.

#include <cstdlib>
#include <gtest/gtest.h>

// LeakSanitizer's suppressions in the sanitizer build, for third-party libraries only: our own code must stay
// leak-free. SDL opens D-Bus wherever its libraries are installed, and libdbus keeps a connection cache for
// the life of the process. Built in, so every way of running the tests has them.
extern "C" const char *__lsan_default_suppressions(void)
{
    return "leak:libdbus-1.so\n";
}

// Defaults the SDL drivers to headless ones and runs every test.
int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Children of death tests start afresh rather than fork a process that has SDL's threads.
    // Under qemu-user (tools/arm64/qemu-run.sh says so) a program cannot start itself anew without the
    // kernel's binfmt handler, so there they fork: ctest runs each test in a process of its own, before
    // SDL starts any thread.
    GTEST_FLAG_SET(death_test_style, getenv("KORVANDEL_EMULATED") != nullptr ? "fast" : "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
