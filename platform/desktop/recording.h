// recording.h: Ctrl+F12's animated GIF of the picture, written to "screenrecNNN.gif" while the game runs.
//
// Times are CLOCK_MONOTONIC nanoseconds (MonotonicNs), passed in by the caller so that the schedule the
// frames are sampled on can be driven by a test.

#ifndef KORVANDEL_RECORDING_H
#define KORVANDEL_RECORDING_H

#include <cstdint>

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

// Starts a recording into the file at path (made, or emptied if there is one) rather than a numbered one;
// false, with a WARNING saying why, if it cannot. For a replay rendered with no window.
bool StartRecordingAs(const char *path);

// Finishes the recording that runs at `nowNs`: true if its file was written whole (else it is removed).
bool FinishRecordingAt(int64_t nowNs);

// Whether a recording runs.
bool IsRecording(void);

// Whether the window should show the recording mark now: blinking, half a second on and off, while a
// recording runs. The mark is drawn on the window only, never into the picture, so it is not recorded.
bool RecordingMarkLit(void);

#endif // KORVANDEL_RECORDING_H
