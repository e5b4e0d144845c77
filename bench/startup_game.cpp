// startup_game.cpp: the game as shipped, except that the end of its first frame is reported and ends the
// process. The linker's --wrap=EndDrawing sends the game's EndDrawing here. The launcher (startup.cpp)
// passes the write end of a pipe in KORVANDEL_STARTUP_FD; the CLOCK_MONOTONIC time at which the layer's
// EndDrawing returned (the picture shown, input gathered and the first frame's pacing wait done) goes
// down it. Where no descriptor can be handed over (a Windows build under wine), KORVANDEL_STARTUP_FILE
// names a file to create instead, and whoever watches for it takes the time it appears.

#include "raylib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int KorvandelMain(int argc, char **argv);

extern "C"
{
    void __real_EndDrawing(void);
    void __wrap_EndDrawing(void);
}

// Ends the frame in the layer; after the first, reports the time and leaves at once.
void __wrap_EndDrawing(void)
{
    __real_EndDrawing();
    const char *fileName = getenv("KORVANDEL_STARTUP_FILE");
    if (fileName != nullptr)
    {
        FILE *file = fopen(fileName, "wb");
        _exit(file != nullptr && fclose(file) == 0 ? 0 : 3);
    }
    const char *fdText = getenv("KORVANDEL_STARTUP_FD");
    if (fdText == nullptr)
    {
        return; // run by hand: just the game
    }
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    ssize_t written = write(atoi(fdText), &ns, sizeof ns);
    _exit(written == static_cast<ssize_t>(sizeof ns) ? 0 : 3);
}

int main(void)
{
    return KorvandelMain(0, nullptr);
}
