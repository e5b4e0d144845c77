// raylib.h: the game's one door to the window and sound (its other door, to files, is os/).
//
// This is the project's own, small implementation of the part of raylib 4.5's API that Korvandel vIvazod
// uses: every call is written once in platform/common, over a small interface each backend supplies
// (platform/common/backend.h): the desktop's on SDL2 (window, input, timing, audio device) and libmpg123
// (MP3 decoding), the web's on emscripten. When a real raylib 4.5 or newer is installed, the build uses that
// instead and this header is not seen at all, so everything declared here keeps raylib's names, signatures,
// struct layouts and constant values. It declares only what the game uses and what this contract refers to
// (such as KEY_ESCAPE, KEY_F12 and the LOG_* levels).
//
// Every behaviour the game relies on is written down here, next to the call it belongs to: this comment is
// the contract of the layer, the source files under platform/ only fulfil it.
//
// The web backend (platform/web, emscripten) keeps this contract with a page's canvas as the window, except
// where a browser differs: the page is closed with its tab, so WindowShouldClose stays false and Escape
// does nothing; F12 is the browser's; input is gathered once per animation frame of the browser, and that
// frame runs every game frame due by then, up to a 30 Hz refresh's worth (9), beyond which the game slows; GetMousePosition is where a mouse or pen points, while a finger
// moves it by the finger's own movement, as on a touchpad (the same distance on the screen, kept inside the
// window), so a finger never covers what it steers, and putting a finger down moves nothing; LoadMusicStream
// hands the file to the browser to decode and returns at once (a file the browser cannot decode warns on the
// console then), and sound starts with the first click or tap on the page. The working folder is in memory:
// every regular file the game writes there is kept in the page's local storage (1 MiB for all of them) and
// is there again at the next visit.
//
// Threads: every call is made from the thread that called InitWindow. The audio device mixes on a thread
// of SDL's that touches only audio queued by UpdateMusicStream.

#ifndef RAYLIB_H
#define RAYLIB_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C"
{
#endif

//----------------------------------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------------------------------

// A point or a direction in window pixels; origin at the top-left, y grows downwards.
typedef struct Vector2
{
    float x;
    float y;
} Vector2;

// An 8-bit-per-channel colour; alpha 255 is opaque.
typedef struct Color
{
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
} Color;

// Opaque to the game. Layout as raylib's, so code built against either backend sees the same record.
typedef struct rAudioBuffer rAudioBuffer;
typedef struct rAudioProcessor rAudioProcessor;

typedef struct AudioStream
{
    rAudioBuffer *buffer;       // the layer's playback state; NULL for an empty stream
    rAudioProcessor *processor; // unused, always NULL
    unsigned int sampleRate;    // frames per second of the decoded audio
    unsigned int sampleSize;    // bits per sample of what is queued to the device (16)
    unsigned int channels;      // 1 or 2
} AudioStream;

// A streamed piece of music. An "empty" stream (frameCount 0, stream.buffer NULL) is what a failed load
// returns; every music call accepts it and does nothing.
typedef struct Music
{
    AudioStream stream;
    unsigned int frameCount; // length of one pass in frames, after the encoder's padding is removed
    bool looping;            // true after LoadMusicStream: the stream restarts, gaplessly, at its end
    int ctxType;             // 1 for MP3; 0 for an empty stream
    void *ctxData;           // the layer's decoder; NULL for an empty stream
} Music;

//----------------------------------------------------------------------------------------------------------
// Constants (raylib's values)
//----------------------------------------------------------------------------------------------------------

#define LOG_ALL 0
#define LOG_TRACE 1
#define LOG_DEBUG 2
#define LOG_INFO 3
#define LOG_WARNING 4
#define LOG_ERROR 5
#define LOG_FATAL 6
#define LOG_NONE 7

#define MOUSE_BUTTON_LEFT 0

#define KEY_ESCAPE 256 // closes the window (see WindowShouldClose)
#define KEY_F12 301    // saves a screenshot; with Ctrl, starts or ends a GIF recording (see EndDrawing)

#ifdef __cplusplus
#define RL_COLOR(r, g, b, a) (Color{r, g, b, a})
#else
#define RL_COLOR(r, g, b, a) ((Color){r, g, b, a})
#endif

#define RED RL_COLOR(230, 41, 55, 255)
#define DARKBLUE RL_COLOR(0, 82, 172, 255)
#define DARKGRAY RL_COLOR(80, 80, 80, 255)

//----------------------------------------------------------------------------------------------------------
// Log
//----------------------------------------------------------------------------------------------------------

// Writes one line "LEVEL: text" to standard output and flushes it, LEVEL being INFO, WARNING, ERROR or
// FATAL (TRACE and DEBUG lines are dropped). `text` is a printf format for the arguments that follow.
// LOG_FATAL ends the process with exit status 1 after writing its line. A line that cannot be written (a
// reader of standard output that has gone away, a log file at the file-size limit) is lost, and the game
// goes on: neither SIGPIPE nor SIGXFSZ ends it.
void TraceLog(int logLevel, const char *text, ...);

//----------------------------------------------------------------------------------------------------------
// Window
//----------------------------------------------------------------------------------------------------------

// Opens a window of width x height pixels with the given title, centred on the screen, with no vertical
// sync and no multisampling. Unlike raylib's, it is resizable and the desktop may give it any size (a
// tiling compositor's tile, a maximised window, F11's full screen): the picture is shown at the largest
// whole multiple of width x height that the window holds, or where it holds less than width x height at
// the largest of the same proportions that fits, centred, black around it, each window pixel the picture
// pixel nearest its centre. It opens at the largest whole multiple of width x height that the screen's
// scale asks for (X11's Xft.dpi, 192 at a scale of 2; Windows' monitor DPI) and the usable area, less a
// window manager's frame, holds; on Wayland at width x height in the compositor's logical pixels, its
// buffers at the output's scale. Where the usable area holds not even width x height, the window is the
// largest of the same proportions that fits, centred there. F11 and Alt+Enter switch the window to full
// screen and back (LOG_INFO "DISPLAY: Full screen", "DISPLAY: Back from full screen"). The pointer's
// position is taken back to the picture pixel shown under it, and everything else (GetScreenWidth,
// screenshots, recordings) // keeps width x height. On Linux the window's X11 class and Wayland app_id are org.korvandel.vivazod, the
// menu entry's id, and it carries the game's icon (on X11; on Wayland the desktop takes the entry's). Seeds GetRandomValue from the clock. If no display can be reached, or
// the window or what draws into it cannot be created: LOG_FATAL "Failed to initialize Graphic Device" (so
// exit status 1, nothing after it runs); so does a window manager that never shows the window, 15 s after
// LOG_WARNING "DISPLAY: The window manager has not shown the window after 3 s: …" said so. On an X screen
// whose default visual is deeper than 24 bits (30-bit deep colour) the window is made with a 24- or 32-bit
// TrueColor visual, which a LOG_INFO line names. SDL's invisible offscreen and dummy video drivers are used only
// when SDL_VIDEODRIVER names them, never as a fallback. Before anything else it opens /dev/null on each of
// standard input, output and error that is closed, so no file or connection opened later takes their place.
void InitWindow(int width, int height, const char *title);

// Closes the window and releases everything InitWindow acquired, finishing a GIF recording that runs.
void CloseWindow(void);

// True once the window's close button has been used or Escape pressed (both as gathered by EndDrawing),
// or the process was sent SIGTERM, SIGINT or SIGHUP (a closed terminal; unless it was started to ignore
// SIGHUP, as nohup does), or another program destroyed the window; it stays true. Should the window still
// be open 1.5 s after such a signal, with the display server not answering, the process ends with status 0
// while it waits on the display (never while the game's own code runs), after LOG_WARNING "DISPLAY: The
// display does not respond: the game ends without closing its window" and with a GIF recording finished.
// An X server that goes away ends the process with status 1 after LOG_WARNING "DISPLAY: The display went
// away: …" and with the recording finished; a Wayland compositor that goes away logs the same and makes
// this true. While the window is minimised it blocks, waiting for window
// events, until the window is restored or asked to close, so nothing in the frame loop advances meanwhile.
// True when no window is open.
bool WindowShouldClose(void);

// The window's size in pixels, as given to InitWindow, whatever size the window itself has (a short
// screen's, a high-density screen's, full screen, a tile): the picture keeps this size and is shown at its
// place in the window (see InitWindow).
int GetScreenWidth(void);
int GetScreenHeight(void);

//----------------------------------------------------------------------------------------------------------
// Frame pacing and drawing
//----------------------------------------------------------------------------------------------------------

// Sets the frame rate that EndDrawing holds. Frames are paced to absolute deadlines, one every 1/fps
// seconds from the first EndDrawing on: the wait sleeps rather than spins, and a late frame does not shift
// later deadlines (no drift). A frame that is more than a whole frame late restarts the schedule from now
// instead of rushing to catch up. 0 or less: no pacing.
void SetTargetFPS(int fps);

// Starts a frame. Drawing calls go to an off-screen picture of the window until EndDrawing. The picture
// keeps what was drawn until drawn over (it starts black).
void BeginDrawing(void);

// Ends the frame, in this order: shows the picture in the window; waits for the frame's deadline; gathers
// input (cursor position, button presses, Escape, the close button; F12 saves a screenshot, see below).
// Gathering last hands the next frame all input up to the moment it begins, none of it a frame old. Cursor
// motion is kept as its latest position only, so a flood of it never fills the event queue or delays a key.
// F12 writes a PNG of the picture just shown to the working directory as "screenshotNNN.png", NNN being
// the smallest number from 000 up whose file does not exist yet: an existing file is never overwritten.
// One screenshot per press (a held key's repeats take none); with all of 000 to 999 taken, or the file
// not writable, a LOG_WARNING and no file.
// Ctrl+F12 (either Ctrl) starts recording the window as an animated GIF, "screenrecNNN.gif", numbered the
// same way; Ctrl+F12 again, or CloseWindow, finishes it. It keeps the picture shown every 25 ms of wall
// time (every 6th frame at 240 fps), with delays of 2 and 3 hundredths of a second in turn that add up to
// the recorded time. Each frame holds the rectangle that changed, in exactly its colours (ordered dithering
// over a fixed palette only where a frame has more than 256). Frames go to the file as they are taken. A
// blinking red dot in the window's bottom-right corner, which is not recorded, shows a recording runs.
// LOG_INFO at the start and the end name the file; a file that cannot be created or written: a LOG_WARNING
// saying why, no file left behind, and the game goes on. A screenshot during a recording leaves it be.
void EndDrawing(void);

// Fills the whole picture with the colour (its alpha is ignored).
void ClearBackground(Color color);

// A filled disc of `color` centred on the point (centerX, centerY): every pixel whose centre lies within
// `radius` of it (distance <= radius), clipped to the window. Pixel (x, y) is the unit square from (x, y) to
// (x + 1, y + 1), so its centre is (x + 0.5, y + 0.5) and the disc is symmetric about its centre point.
// A radius of 0 or less draws nothing. Here and in DrawText a colour's alpha blends it over the picture
// (255 covers, 0 draws nothing).
void DrawCircle(int centerX, int centerY, float radius, Color color);

// Text in the layer's built-in pixel font, top-left corner at (posX, posY). The font covers printable
// ASCII (32 to 126); any other byte draws as '?'. Its base size is 10 pixels; a fontSize below 10 counts as
// 10. Glyphs are scaled by fontSize / 10 and set fontSize / 10 pixels apart (both integer divisions), so
// every glyph pixel is a square of fontSize / 10 pixels. A line is 10 scaled pixels tall: capitals, digits
// and tall lowercase letters start on its top row (posY), descenders end a row above its bottom.
void DrawText(const char *text, int posX, int posY, int fontSize, Color color);

// The width in pixels that DrawText takes for `text` at `fontSize`: the sum of the scaled glyph advances
// plus the spacing between glyphs (not after the last). Every pixel DrawText sets lies within
// [posX, posX + MeasureText(text, fontSize)). An empty text or NULL measures 0.
int MeasureText(const char *text, int fontSize);

//----------------------------------------------------------------------------------------------------------
// Input (gathered in EndDrawing only)
//----------------------------------------------------------------------------------------------------------

// The cursor position in window pixels as gathered at the end of the previous frame. Before the first
// EndDrawing, and until the cursor first moves over the window: where it was as the window opened if it was
// over the window then, else the window's centre (width / 2, height / 2), where no position is known (the
// page, whose pointer is known only from its first event; touch), so that what follows the cursor starts
// where the player expects it, not in the corner. Not clamped to the window.
Vector2 GetMousePosition(void);

// True in the frame after a press of `button`, once per press: a press and release that both happened
// within one frame still count once, and so do several presses within one frame. Buttons 0 (left),
// 1 (right) and 2 (middle) are reported; any other number is never pressed.
bool IsMouseButtonPressed(int button);

//----------------------------------------------------------------------------------------------------------
// Random numbers
//----------------------------------------------------------------------------------------------------------

// A uniformly distributed integer from min to max, both included (min and max may come in either order).
int GetRandomValue(int min, int max);

//----------------------------------------------------------------------------------------------------------
// Audio
//----------------------------------------------------------------------------------------------------------

// Opens the default audio output (44100 Hz, 16-bit, stereo). On failure: LOG_WARNING "AUDIO: Failed to
// initialize playback device", and every music call after it is silent.
void InitAudioDevice(void);

// Stops all music and closes the audio output. Without an open output: LOG_WARNING
// "AUDIO: Device could not be closed, not currently initialized".
void CloseAudioDevice(void);

// Opens an MP3 file for streaming, decoding with the encoder's gapless information honoured (so one pass
// is exactly the composed audio), looping by default. Any sample rate and channel count is converted to
// the output's 44100 Hz stereo. Damage inside the file of up to 64 KiB is skipped: a pass plays on to the
// file's end, lacking only about the damaged part; a longer stretch without audio (zeros after the music,
// a file overwritten while it plays) ends the pass where the audio stopped, after reading 64 KiB of it,
// and the music loops from what played, so no frame waits on a search of it. The length of one pass is the
// one the file's header (LAME's, Xing's) declares, 0 without one. A missing, empty or non-regular file, or
// one that yields no audio within 64 KiB after its ID3v2 tag (garbage throughout, cut off before its first
// whole frame, a huge damaged file: given up at once, not searched to its end): LOG_WARNING "FILEIO:
// [fileName] Music file could not be opened", then LOG_WARNING "FILEIO: [fileName] The file " and what the
// file is instead (on the desktop "does not exist", "is a link to a file that does not exist", "is a
// folder", "is not a regular file", "is empty", "holds no MP3 audio at its start"; on the page "could not be
// read" or the last), and an empty stream. With no open audio output: an empty stream, and LOG_WARNING
// "AUDIO: No playback device, the music is off" once until the next InitAudioDevice or CloseAudioDevice.
Music LoadMusicStream(const char *fileName);

// Starts (or restarts from the beginning) playing the music. One music plays at a time: starting one
// stops any other.
void PlayMusicStream(Music music);

// Decodes and queues audio on the caller's thread, keeping enough queued (about 100 ms) to ride over a
// late frame. Call once a frame; it does nothing for a music that is not the one playing. At the end of a
// pass a looping stream goes on from its start with no gap; with `looping` set false it stops there. A
// stream whose data breaks off partway (or turns undecodable) plays what decoded and then loops that.
void UpdateMusicStream(Music music);

// Stops the music if it plays and releases its decoder.
void UnloadMusicStream(Music music);

#ifdef __cplusplus
}
#endif

#endif // RAYLIB_H
