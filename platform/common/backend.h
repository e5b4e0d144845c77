// backend.h: what a backend supplies beneath the calls of raylib.h, which common/ writes once.
//
// common/ implements every call of raylib.h, once for all backends: core.cpp the window, frame pacing and
// input calls (the window's size, the input published to the frame, the frame schedule), audio.cpp the
// audio calls and their log lines, shapes.cpp and text.cpp the drawing and text calls into the software
// picture (picture.cpp), log.cpp TraceLog and random.cpp GetRandomValue. Only core.cpp and audio.cpp call
// down into a backend. A backend (one folder: desktop/, web/) implements the functions below, and nothing
// of raylib.h beyond them. Each is called from the thread that called InitWindow.

#ifndef KORVANDEL_BACKEND_H
#define KORVANDEL_BACKEND_H

#include "frame_schedule.h"

#include "raylib.h"

constexpr int MOUSE_BUTTONS = 3; // raylib's left, right and middle

// What the input of the frame in progress has said so far. The backend folds its events in; the frame's
// end publishes it to GetMousePosition and IsMouseButtonPressed and clears the presses.
struct FrameInput
{
    Vector2 mouse;               // the cursor's latest position in window pixels
    bool pressed[MOUSE_BUTTONS]; // a press of the button arrived
    bool closeRequested;         // the close button or Escape; stays set
};

//----------------------------------------------------------------------------------------------------------
// Window and frames
//----------------------------------------------------------------------------------------------------------

// Opens the window of width x height pixels (both positive) with the title, ready to show the picture,
// which exists already, and logs a LOG_INFO line saying so. When it cannot: a LOG_WARNING saying why,
// everything it acquired released, and false (InitWindow then ends with the fatal line).
bool OpenBackendWindow(int width, int height, const char *title);

// Releases what OpenBackendWindow acquired (the picture is freed after it) and logs a LOG_INFO line.
void CloseBackendWindow(void);

// Shows in the window the parts of the picture that changed since the last call (the whole picture the
// first time), and does whatever else the backend does with a picture just shown.
void PresentFrame(void);

// Waits, without spinning, until at least one frame is due on `schedule` (a backend that paces itself may
// ask it either question of frame_schedule.h), and returns how many frames run before the next present:
// one where each frame is shown, all those due where the backend shows only the last of them.
int WaitForFrames(FrameSchedule *schedule);

// Folds every input event that arrived since the last call into `input`.
void GatherBackendInput(FrameInput *input);

// Where the pointer is over the window just opened, in window pixels; false where it is elsewhere or
// where the backend cannot know it before the pointer's first event (a page; touch).
bool PointerAtOpen(Vector2 *position);

// Blocks, folding events into `input`, while the window is minimised and closing has not been asked for;
// returns at once otherwise.
void WaitWhileMinimised(FrameInput *input);

// The backend's own work at the very end of a frame, once input is published.
void FinishBackendFrame(void);

//----------------------------------------------------------------------------------------------------------
// Audio
//----------------------------------------------------------------------------------------------------------

// A backend's own record of one loaded music.
struct BackendMusic;

constexpr int OUTPUT_SAMPLE_RATE = 44100;
constexpr int OUTPUT_CHANNELS = 2;

// Opens the default audio output at OUTPUT_SAMPLE_RATE, 16-bit, stereo, and sets `name` to a short
// description of it (its driver, say); false when there is none.
bool OpenAudioOutput(const char **name);

// Stops all sound and closes the output.
void CloseAudioOutput(void);

// Why a music file gave no music. common/audio.cpp words each in the log, after raylib's own line.
enum MusicProblem
{
    MUSIC_PROBLEM_UNKNOWN,  // the backend cannot tell: nothing more is said
    MUSIC_FILE_REFUSED,     // the file itself: MusicRefusal.fileWhy says what it is instead
    MUSIC_NO_NAME,          // no file name was given
    MUSIC_NO_MEMORY,        // the music's record could not be had
    MUSIC_NOT_READ,         // the file could not be read
    MUSIC_DECODER_FAILED,   // the MP3 decoder did not start
    MUSIC_NO_AUDIO_AT_START // the file's start holds no MP3 audio
};

struct MusicRefusal
{
    MusicProblem problem;
    // For MUSIC_FILE_REFUSED: what the file is, as it follows "The file " ("is a folder").
    const char *fileWhy;
};

// Opens the file for streaming and sets `frameCount` to the frames of one pass at the output's rate (0 if
// unknown); NULL when the file is missing, empty, not a regular file or yields no audio, and then `refusal`
// says why.
BackendMusic *OpenMusic(const char *fileName, unsigned int *frameCount, MusicRefusal *refusal);

// Releases the music; common/audio.cpp silences it first if it is the one that sounds.
void CloseMusic(BackendMusic *music);

// Starts the music from its beginning in place of any other that sounds; `looping` as in Music.
// common/audio.cpp alone keeps which music sounds: a backend keeps no record of it.
void StartMusic(BackendMusic *music, bool looping);

// Stops the music that sounds (another is to start, it is to be released, or the output to close): what it
// queued is dropped and the output goes quiet.
void SilenceMusic(void);

// Keeps the output fed for the music started last (about 100 ms queued), the only one it is called for,
// and hands it a change of `looping`; false once a music that does not loop has played to its end, or
// nothing decodes, after which it is not called again until the music is started anew.
bool FeedMusic(BackendMusic *music, bool looping);

#endif // KORVANDEL_BACKEND_H
