// os/files.h: whole files, new files and files written into place, the same on every system.
//
// The game, the layer and the board read and write only small files of their own: a score, screenshots,
// recordings, replays. These calls say what each promises; posix/files.cpp and windows/files.cpp keep the
// promises, CMake builds the system's one. None blocks on whatever stands at a name (a FIFO is refused, not
// waited on), none writes through a link, and none ends the process: the write signals are held around
// every write (held_signals.h). Files are binary: no byte is ever translated as a line end.

#ifndef KORVANDEL_OS_FILES_H
#define KORVANDEL_OS_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// What a file operation came to. The caller decides what each means for it (a score file's rules, say).
enum OsFileOutcome
{
    OS_FILE_DONE,       // it succeeded
    OS_FILE_MISSING,    // nothing usable is at the name (nothing there, or a link to nothing)
    OS_FILE_NO_CONTENT, // something at the name that is no regular file: a FIFO, a folder, a link loop
    OS_FILE_BUSY,       // another program holds the lock and did not let go within the wait
    OS_FILE_NO_LOCK,    // the file system keeps no locks (a network file system without its lock service)
    OS_FILE_TOO_LARGE,  // the file holds more than the caller can take, or more than this process may write
    OS_FILE_NO_ROOM,    // the disk or the quota is full: a rewrite in place may still fit
    OS_FILE_REFUSED,    // this user may not read the file, or the folder takes no new file
    OS_FILE_FIXED,      // the name cannot be replaced (a file mounted onto it, another file system): the
                        // file there may still be rewritten in place
    OS_FILE_FAILED,     // anything else
};

struct OsFileResult
{
    OsFileOutcome outcome;
    int systemError; // the system's own error number where it gave one, for a message (OsErrorText); else 0
};

// Reads the whole regular file at path into buffer, which holds capacity bytes; *length is what it held.
// A larger file reads nothing and is OS_FILE_TOO_LARGE, so no caller ever takes half a file for the whole.
OsFileResult ReadWholeFile(const char *path, void *buffer, size_t capacity, size_t *length);

// Makes the file at path hold exactly these bytes, all at once: they go to a new file beside it (never an
// existing file or link), are flushed to the disk, and the new file is renamed into path's place in one
// step, so path holds the old bytes or the new at every instant, whatever ends the program. A link at path
// is replaced itself, never followed. On failure (a full disk, say) path keeps its old content and the new
// file is removed. The new file's permissions are a plain new file's.
OsFileResult WriteWholeFile(const char *path, const void *bytes, size_t length);

// Opens a regular, non-empty file for reading in binary mode, not inherited by child processes; NULL
// otherwise, with `why` set to what the file is instead, as it follows "The file " in a sentence ("is a
// folder", say). Opening never waits, so a FIFO put in the file's place is refused rather than blocking.
FILE *OpenRegularFileForReading(const char *fileName, const char **why);

// Creates `fileName` for writing in binary mode, not inherited by child processes, and only if no file of
// that name exists (so none is ever replaced). NULL with errno set when not: EEXIST when the name is taken.
FILE *CreateNewFile(const char *fileName);

// Overwrites `count` bytes of `file` at `offset` with `bytes`, after sending on what stdio still buffers,
// without moving where the next write goes; false with errno set when that failed.
bool WriteFileAt(FILE *file, int64_t offset, const void *bytes, size_t count);

// The name of a new file beside path, <path>.<pid>-<attempt>.new (common/new_names.cpp, for every system):
// the process that made it, and its attempt at a fresh name, so a leftover of a write that died tells whose
// it was.
void NewFileName(char *name, size_t nameSize, const char *path, long processId, int attempt);

// The process id in a name made by NewFileName for path, or -1 if the name is not one.
long NewFileNameOwner(const char *name, const char *path);

// The system's words for an error number it gave, for a message.
const char *OsErrorText(int systemError);

#endif // KORVANDEL_OS_FILES_H
