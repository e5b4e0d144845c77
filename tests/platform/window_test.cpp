// window_test.cpp: opening and closing the window, the fatal start without a display, and presenting.

#include "picture.h"
#include "test_support.h"

#include "raylib.h"

#include <SDL.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{

std::string emptyRuntimeDir; // the death test child's XDG_RUNTIME_DIR

// Removes the child's empty runtime folder as it exits through the fatal line.
void RemoveEmptyRuntimeDir(void)
{
    RemoveTempDir(emptyRuntimeDir);
}

} // namespace

// Without a display the window cannot open: the fatal line, then exit status 1.
TEST(WindowDeathTest, NoDisplayIsFatal)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER"); // SDL's own choice, which must not fall back to an invisible window
            // On a Wayland desktop libwayland would still find $XDG_RUNTIME_DIR/wayland-0 and open a window.
            emptyRuntimeDir = MakeTempDir();
            atexit(RemoveEmptyRuntimeDir);
            setenv("XDG_RUNTIME_DIR", emptyRuntimeDir.c_str(), 1);
            InitWindow(800, 800, "no display");
            TraceLog(LOG_INFO, "still running");
            exit(0);
        },
        testing::ExitedWithCode(1), "FATAL: Failed to initialize Graphic Device\n$");
}

// Without a display, the warning just before the fatal line says what was tried and what to do. (Under
// LeakSanitizer a report of suppressed leaks may follow the fatal line.)
TEST(WindowDeathTest, NoDisplaySaysWhatWasTried)
{
    struct Case
    {
        const char *display;     // nullptr: unset
        const char *videoDriver; // SDL_VIDEODRIVER; nullptr: unset
        const char *warning;
    };
    const Case cases[] = {
        {nullptr, nullptr,
         "WARNING: DISPLAY: No display could be reached: neither DISPLAY nor WAYLAND_DISPLAY is set\\. "
         "Start the game from a desktop session, or set DISPLAY to a running X server\n"},
        {":54321", nullptr,
         "WARNING: DISPLAY: No display could be reached at DISPLAY=\":54321\", WAYLAND_DISPLAY=\"\"\\. "
         "Check that this display server is running and that this user may use it\n"},
        // SDL never tried a display: the variable is to blame, and the drivers SDL has are named.
        {":54321", "nonsense,nor-this",
         "WARNING: DISPLAY: SDL_VIDEODRIVER=\"nonsense,nor-this\" asks for a video driver that is not there; "
         "this SDL has x11, [a-zA-Z, ]*offscreen[a-zA-Z, ]*\\. Unset SDL_VIDEODRIVER to let the game choose, "
         "or name one of these\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.videoDriver != nullptr ? c.videoDriver : c.display != nullptr ? c.display : "unset");
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                unsetenv("WAYLAND_DISPLAY");
                c.videoDriver != nullptr ? setenv("SDL_VIDEODRIVER", c.videoDriver, 1)
                                         : unsetenv("SDL_VIDEODRIVER");
                unsetenv("XDG_RUNTIME_DIR"); // as a session without a desktop has it
                c.display != nullptr ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
                InitWindow(800, 800, "no display");
                exit(0);
            },
            testing::ExitedWithCode(1),
            std::string(c.warning) + "FATAL: Failed to initialize Graphic Device\n");
    }
}

// A window of no size cannot be made either.
TEST(WindowDeathTest, EmptySizeIsFatal)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            InitWindow(0, 800, "no size");
            _exit(0);
        },
        testing::ExitedWithCode(1), "FATAL: Failed to initialize Graphic Device\n$");
}

// The window reports its size, starts open, and can be opened again after closing.
TEST(WindowTest, OpensReportsItsSizeAndReopens)
{
    for (int round = 0; round < 2; ++round)
    {
        InitWindow(800, 600, "window test");
        EXPECT_EQ(GetScreenWidth(), 800);
        EXPECT_EQ(GetScreenHeight(), 600);
        EXPECT_FALSE(WindowShouldClose());
        BeginDrawing();
        ClearBackground(Color{1, 2, 3, 255});
        EndDrawing();
        CloseWindow();
    }
    EXPECT_TRUE(WindowShouldClose()); // no window: nothing to run a loop for
}

// The open window leaves what a failed write does to the rest of the process alone: the layer holds
// SIGXFSZ and SIGPIPE only on its own writes (held_signals.h), and a write of the game's own past the
// file-size limit still meets the disposition the game chose.
TEST(WindowTest, TheWindowLeavesTheWriteSignalsDispositionsAlone)
{
    for (const int signal : {SIGXFSZ, SIGPIPE})
    {
        struct sigaction before = {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        InitWindow(800, 600, "signals test");
        struct sigaction during = {};
        ASSERT_EQ(sigaction(signal, nullptr, &during), 0);
        CloseWindow();
        EXPECT_EQ(during.sa_handler, before.sa_handler) << strsignal(signal);
    }
}

// After every EndDrawing the window shows exactly the picture, whatever changed and whatever did not.
TEST(WindowTest, WindowShowsThePictureAfterEveryFrame)
{
    InitWindow(800, 800, "present test");
    SDL_Window *window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; window == nullptr && id < 16; ++id)
    {
        window = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(window, nullptr);
    const Color backgrounds[] = {{0, 240, 0, 255}, {0, 240, 0, 255}, {9, 9, 9, 255}};
    unsigned seed = 12345;
    for (int frame = 0; frame < 60; ++frame)
    {
        BeginDrawing();
        // Mostly the same background (the cheap path), now and then another, and one frame with none.
        if (frame != 30)
        {
            ClearBackground(backgrounds[(frame / 10) % 3]);
        }
        const int discs = frame % 7 == 0 ? 0 : 21;
        for (int i = 0; i < discs; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const int x = (int)(seed >> 8) % 900 - 50;
            seed = seed * 1103515245u + 12345u;
            const int y = (int)(seed >> 8) % 900 - 50;
            DrawCircle(x, y, 5.0f + (float)(i % 6) * 7.0f, RED);
        }
        DrawText("High Score: 123", 600 - frame, 10 + frame, 20, DARKGRAY);
        EndDrawing();
        SDL_Surface *shown = SDL_GetWindowSurface(window);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->format->format, (Uint32)SDL_PIXELFORMAT_RGB888);
        const PictureView view = GetPictureView();
        int differing = 0;
        for (int y = 0; y < view.height; ++y)
        {
            const void *shownRow = (const uint8_t *)shown->pixels + (size_t)y * (size_t)shown->pitch;
            differing += memcmp(shownRow, view.pixels + y * view.pitch, (size_t)view.width * 4) != 0 ? 1 : 0;
        }
        ASSERT_EQ(differing, 0) << "rows differ after frame " << frame;
    }
    CloseWindow();
}
