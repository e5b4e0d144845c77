// os/held_signals.h: the signals a failed write raises, held back on the writing thread while it writes.
//
// A write past the file-size limit raises SIGXFSZ, and one into a pipe whose reader has gone raises
// SIGPIPE; by default either ends the process. The game's, the layer's and the board's own writes (the
// score, log lines, screenshots, recordings, replays) must fail like any other write instead, with EFBIG or
// EPIPE, and say so. Only the writing thread blocks the two signals, and only while it writes; what the
// rest of the process does with them is left alone, and a signal that was already waiting stays waiting.
// Windows raises neither, and the page has no pipes and no file-size limit: there nothing is held.

#ifndef KORVANDEL_OS_HELD_SIGNALS_H
#define KORVANDEL_OS_HELD_SIGNALS_H

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <signal.h>
#define KORVANDEL_OS_SIGNALS 1
#endif

struct HeldSignals
{
    bool held; // false where there is nothing to hold
#ifdef KORVANDEL_OS_SIGNALS
    sigset_t previousMask;  // this thread's mask before the hold
    sigset_t pendingAtHold; // signals already waiting: never ours to discard
#endif
};

// Blocks SIGPIPE and SIGXFSZ on this thread.
HeldSignals HoldWriteSignals(void);

// Discards a SIGPIPE or SIGXFSZ that the writes since the hold raised, then restores the thread's mask.
void ReleaseWriteSignals(const HeldSignals *held);

#endif // KORVANDEL_OS_HELD_SIGNALS_H
