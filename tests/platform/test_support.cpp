// test_support.cpp: helpers shared by the platform layer's tests.

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

// Sends stdout to a temporary file.
StdoutCapture BeginStdoutCapture(void)
{
    fflush(stdout);
    StdoutCapture capture;
    // A new file of our own in the system's temporary folder, made as mkstemp would, on every system.
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        std::error_code error;
        capture.path =
            (std::filesystem::temp_directory_path(error) / ("korvandel_stdout_" + std::to_string(random())))
                .string();
        fd = open(capture.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    }
    capture.savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return capture;
}

// Restores stdout and returns what the capture caught.
std::string EndStdoutCapture(StdoutCapture &capture)
{
    fflush(stdout);
    dup2(capture.savedFd, STDOUT_FILENO);
    close(capture.savedFd);
    std::string text = ReadFile(capture.path);
    unlink(capture.path.c_str());
    return text;
}

// Queues a key press.
void PushKeyDown(SDL_Keycode key)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// Queues a mouse button going down or up.
void PushMouseButton(Uint8 button, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    SDL_PushEvent(&event);
}

// Queues a cursor move to (x, y).
void PushMouseMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// Queues an event that carries nothing but its type.
void PushEventType(Uint32 type)
{
    SDL_Event event = {};
    event.type = type;
    SDL_PushEvent(&event);
}

// Queues a window event.
void PushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
}

// Compares colours without their alpha.
bool SameRgb(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
