// posix/posix_io.h: the steps the POSIX side's files and score file share.

#ifndef KORVANDEL_OS_POSIX_IO_H
#define KORVANDEL_OS_POSIX_IO_H

#include "os/files.h"

#include <stddef.h>
#include <sys/types.h>

// Less the umask, as for any plain new file.
static const mode_t NEW_FILE_MODE = 0666;

// Writes all of the bytes at the descriptor's offset, going on after a short write so that a full disk
// reports its error; false with errno set otherwise.
bool WriteAll(int file, const void *bytes, size_t length);

// Creates a new file beside path under a fresh name (NewFileName, returned in name), never an existing
// file or link, open for writing; -1 with errno set if the folder takes none.
int CreateNewFileBeside(const char *path, char *name, size_t nameSize);

// Closes a file the caller has finished with; true if `done` and the close succeeded. errno keeps the
// first failure, the caller's rather than the close's.
bool CloseFinished(int file, bool done);

// The outcome of a failed call, from its errno.
OsFileResult FailureOf(int error);

#endif // KORVANDEL_OS_POSIX_IO_H
