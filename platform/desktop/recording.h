// recording.h: Ctrl+F12's animated GIF of the picture, written to "screenrecNNN.gif" while the game runs.
//
// Times are CLOCK_MONOTONIC nanoseconds (MonotonicNs), passed in by the caller so that the schedule the
// frames are sampled on can be driven by a test.

#ifndef KORVANDEL_RECORDING_H
#define KORVANDEL_RECORDING_H

#include "picture.h"

#include <cstdint>
#include <cstdio>

typedef struct GifFileType GifFileType;

constexpr int GIF_COLOURS = 256;
constexpr int HASH_BITS = 10; // the exact colour table's hash: 1024 entries for at most 256 colours
constexpr int HASH_SIZE = 1 << HASH_BITS;
constexpr int BAYER_SIZE = 4;

// The colours of one frame's rectangle, each with its index.
struct ColourTable
{
    uint32_t keys[HASH_SIZE]; // pixel | 0x01000000, 0 for a free entry
    uint8_t index[HASH_SIZE];
    uint32_t colours[GIF_COLOURS]; // 0x00RRGGBB by index
    int count;
};

// A recording in progress: its file, what its frames show so far, and the frame being coded.
struct GifRecording
{
    bool active;
    char name[32];
    FILE *file;
    GifFileType *gif;
    int writeErrno;  // why the first failed write failed; 0 while all went well
    int64_t written; // bytes handed to the file so far: where the next byte goes
    int width;
    int height;
    uint32_t *shown;      // the picture as the recording's frames so far leave it, width x height
    uint8_t *indices;     // the frame being coded, rect.w indices per row
    PictureRect rect;     // where the frame being coded goes
    PictureRect dithered; // around what the frames show dithered rather than exact (w 0: nothing)
    int rowsCoded;        // rows of it handed to giflib
    bool hasFrame;        // the first frame was kept
    int64_t startNs;      // when the first frame was presented: the start of slot 0
    int64_t frameSlot;    // slot of the last frame kept
    int64_t checkedSlot;  // last slot in which the picture was looked at
    int64_t delayOffset;  // file offset of the last kept frame's delay
    int writtenDelay;     // the delay written there
    int frames;
    int64_t markStartNs;
    ColourTable table;
    uint8_t dither[3][BAYER_SIZE * BAYER_SIZE][256]; // channel, threshold, value: level times its stride
};

// Starts a recording when none runs (claiming the first free "screenrecNNN.gif" in the working directory,
// never over an existing file), else finishes the one that runs. Logs INFO at start and end naming the
// file; a file that cannot be created or written logs a WARNING saying why, and no recording runs.
void ToggleRecording(int64_t nowNs);

// Hands the recording the picture just presented at `nowNs`. It keeps a frame every 25 ms of wall time
// (every 6th frame at 240 fps) and LZW-codes kept frames a band of rows per call, so call it after every
// present. Does nothing when no recording runs.
void RecordPresentedFrame(int64_t nowNs);

// Finishes the recording if one runs (the window is closing).
void StopRecording(int64_t nowNs);

// Whether a recording runs.
bool IsRecording(void);

// Whether the window should show the recording mark now: blinking, half a second on and off, while a
// recording runs. The mark is drawn on the window only, never into the picture, so it is not recorded.
bool RecordingMarkLit(void);

#endif // KORVANDEL_RECORDING_H
