// short_writes.h: a file system whose positioned writes come up short, for the system tests: pwrite of the
// game's own code (linked into the test program) goes through here. Off until a test turns it on, in a
// forked child of its own; then the first pwrite writes only its first byte, as a network or FUSE file
// system, or a disk that fills, may do, the second fails with ENOSPC, and later ones go through.

#ifndef KORVANDEL_SHORT_WRITES_H
#define KORVANDEL_SHORT_WRITES_H

// Turns the short writes on for this process.
void CutPositionedWritesShort(void);

#endif // KORVANDEL_SHORT_WRITES_H
