// test_support.h: helpers shared by the platform layer's tests.

#ifndef KORVANDEL_TEST_SUPPORT_H
#define KORVANDEL_TEST_SUPPORT_H

#include "raylib.h"
#include "scratch_folder.h" // scratch folders, ReadFile and WriteFile

#include <SDL.h>
#include <string>

// Where stdout went before a capture started.
struct StdoutCapture
{
    int savedFd;
    std::string path;
};

// Sends stdout to a temporary file until EndStdoutCapture.
StdoutCapture BeginStdoutCapture(void);

// Restores stdout and returns what was written meanwhile.
std::string EndStdoutCapture(StdoutCapture &capture);

// Queues an SDL event as the window system would deliver it.
void PushKeyDown(SDL_Keycode key);
void PushMouseButton(Uint8 button, bool down);
void PushMouseMotion(int x, int y);
void PushEventType(Uint32 type);
void PushWindowEvent(Uint8 windowEvent);

// True if the two colours have the same red, green and blue.
bool SameRgb(Color a, Color b);

#endif // KORVANDEL_TEST_SUPPORT_H
