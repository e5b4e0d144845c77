// held_signals.h: the signals a failed write raises, held back on the writing thread while the layer writes.
//
// A write past the file-size limit raises SIGXFSZ, and one into a pipe whose reader has gone raises
// SIGPIPE; by default either ends the process. The layer's own writes (log lines, screenshots, recordings)
// must fail like any other write instead, with EFBIG or EPIPE, and say so. Only the writing thread blocks
// the two signals, and only while it writes; what the rest of the process does with them is left alone.

#ifndef KORVANDEL_HELD_SIGNALS_H
#define KORVANDEL_HELD_SIGNALS_H

#include <signal.h>
#include <sys/types.h> // sigset_t, which mingw-w64 defines there (for _POSIX)

struct HeldSignals
{
    bool held;              // false where there is nothing to hold (the web)
    sigset_t previousMask;  // this thread's mask before the hold
    sigset_t pendingAtHold; // signals already waiting: never ours to discard
};

// Blocks SIGPIPE and SIGXFSZ on this thread.
HeldSignals HoldWriteSignals(void);

// Discards a SIGPIPE or SIGXFSZ that the writes since the hold raised, then restores the thread's mask.
void ReleaseWriteSignals(const HeldSignals *held);

#endif // KORVANDEL_HELD_SIGNALS_H
