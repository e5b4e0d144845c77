// desktop.h: the desktop backend's state, one record with a small piece for each part that keeps any.
//
// As SDL's video device keeps the data common to all its drivers apart from each driver's own, and
// sokol_app's _sapp one record for the whole application, `desktop` holds what every desktop keeps while
// the game runs: what was said of the display, the window and its gathered input, the watch over its
// showing, the presenting, the audio output, a recording. What only one system or one display driver keeps
// sits in a record of that folder's own (posix/system.cpp's ending signals, posix/display_loss.cpp's and
// x11/connection.cpp's watches, wayland/present.cpp's buffers, windows/system.cpp's frame timer).

#ifndef KORVANDEL_DESKTOP_H
#define KORVANDEL_DESKTOP_H

#include "music_decoder.h"
#include "recording.h"

#include "raylib.h"

#include <SDL.h>

constexpr int AUDIO_CHUNK_FRAMES = 1024;     // decoded per step while topping up the device queue
constexpr size_t DISPLAY_WARNING_SIZE = 512; // room for what a player is told of the display

// The window and what its events said that is not yet in the frame's input.
struct DesktopWindow
{
    SDL_Window *sdl; // NULL while no window is open
    int screenshots; // F12 presses gathered in this frame
    Vector2 mouse;   // the latest cursor position SDL reported
    bool moved;      // since it was last folded into the input
};

// What was said of the display (display.cpp).
struct DesktopDisplay
{
    char noDisplayWarning[DISPLAY_WARNING_SIZE]; // what WarnNoDisplay said last, for ShowNoWindow's message
};

// The watch over the window manager's showing of the window (show_watch.cpp).
struct DesktopShowWatch
{
    SDL_sem *shown;
    SDL_Thread *thread;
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

// One loaded music (audio.cpp): Music.ctxData points at it.
struct BackendMusic
{
    MusicDecoder decoder;
};

// The audio output and the music that feeds it (audio.cpp).
struct DesktopAudio
{
    SDL_AudioDeviceID device; // 0 when no output is open
    int16_t chunk[AUDIO_CHUNK_FRAMES * MUSIC_CHANNELS];
};

struct Desktop
{
    DesktopDisplay display;
    DesktopWindow window;
    DesktopShowWatch showWatch;
    DesktopPresent present;
    DesktopAudio audio;
    GifRecording recording;
};

// The one desktop backend of the process (window.cpp).
extern Desktop desktop;

// Quits SDL once neither the window nor the audio uses it.
void QuitSdlIfUnused(void);

#endif // KORVANDEL_DESKTOP_H
