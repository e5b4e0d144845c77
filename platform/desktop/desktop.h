// desktop.h: the desktop backend's state, one record with a small piece for each part that keeps any.
//
// As SDL's video device keeps the data common to all its drivers apart from each driver's own, and
// sokol_app's _sapp one record for the whole application, `desktop` holds what every desktop keeps while
// the game runs: the window and its gathered input, the presenting, the audio output, a recording. What only
// one system or one display driver keeps sits in a record of that folder's own (posix/system.cpp's ending
// signals, x11/connection.cpp's watch, wayland/present.cpp's buffers, windows/system.cpp's frame timer).

#ifndef KORVANDEL_DESKTOP_H
#define KORVANDEL_DESKTOP_H

#include "music_decoder.h"
#include "recording.h"

#include "raylib.h"

#include <SDL.h>

constexpr int AUDIO_CHUNK_FRAMES = 1024; // decoded per step while topping up the device queue

// The window and what its events said that is not yet in the frame's input.
struct DesktopWindow
{
    SDL_Window *sdl; // NULL while no window is open
    int screenshots; // F12 presses gathered in this frame
    Vector2 mouse;   // the latest cursor position SDL reported
    bool moved;      // since it was last folded into the input
};

// How the picture reaches the window (present.cpp).
struct DesktopPresent
{
    SDL_Surface *source;       // the picture's own pixels, wrapped for blitting (owns nothing)
    SDL_Surface *shownSurface; // the window surface last presented to
    int shownWidth;            // its size then: a new surface may reuse the old one's address
    int shownHeight;
    bool wholeWindow; // the window's content was lost: send all of it, the outside too
    SDL_Rect *rects;  // room for as many rectangles as the picture can hand out, the outside and the mark's
    bool markShown;   // the window shows the recording mark
    bool wayland;     // the picture goes to the window's own Wayland surface, not SDL's window surface
};

// The audio output and the music that feeds it (audio.cpp).
struct DesktopAudio
{
    SDL_AudioDeviceID device;     // 0 when no output is open
    struct BackendMusic *current; // the music that owns the device queue, if any
    int16_t chunk[AUDIO_CHUNK_FRAMES * MUSIC_CHANNELS];
};

struct Desktop
{
    DesktopWindow window;
    DesktopPresent present;
    DesktopAudio audio;
    GifRecording recording;
};

// The one desktop backend of the process (window.cpp).
extern Desktop desktop;

#endif // KORVANDEL_DESKTOP_H
