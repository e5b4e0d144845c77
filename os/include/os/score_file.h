// os/score_file.h: the few things a score file asks of the file system, as plain functions.
//
// The rules of the file (what a number is, which number wins, what is warned) live in the game's
// high_score.cpp; this is only the machine's side, with one implementation file per kind of system, chosen
// by the build: posix/score_file.cpp (Linux and the web) or windows/score_file.cpp. Each function says what
// it promises; none blocks for long, none writes through a link, and none ends the process, whatever stands
// at the name.

#ifndef KORVANDEL_OS_OS_FILE_H
#define KORVANDEL_OS_OS_FILE_H

#include "os/files.h"

#include <stddef.h>
#include <stdint.h>

// An open file: a descriptor or a system handle, whichever the system uses; -1 for none.
struct ScoreFile
{
    intptr_t handle;
};

// Opens the regular file at path for reading, never waiting on whatever stands there. With create, an empty
// file is made where there is none (never through a link), so that there is something to lock. Anything
// but a regular file is closed again and reported as OS_FILE_NO_CONTENT.
OsFileResult OpenScoreFile(const char *path, bool create, ScoreFile *file);

// True if the file at path is there and this user could not open it for writing, as an open for writing
// would judge it (following a link). On POSIX: its permission bits, an immutable file or a read-only file
// system, and root may write whatever the bits say; on Windows: its read-only attribute, for every user.
bool ScoreFileIsReadOnly(const char *path);

// Takes the exclusive lock on the open file, waiting at most waitMilliseconds for another holder to let
// go (0: one try). The lock lasts until CloseScoreFile.
OsFileResult LockScoreFile(ScoreFile file, int waitMilliseconds);

// True if the open file is still the one at path (a save elsewhere may have replaced it meanwhile).
bool ScoreFileIsAt(ScoreFile file, const char *path);

// Reads the next block of the file into buffer; *got is 0 at the end.
OsFileResult ReadScoreFile(ScoreFile file, unsigned char *buffer, size_t size, size_t *got);

// Closes the file, which also lets go of its lock. Accepts the file of none.
void CloseScoreFile(ScoreFile file);

// Writes bytes to a new file beside path under a fresh name (NewFileName of files.h, returned in newName),
// created so that it can be no existing file or link, with the permission bits of `like` (and its owner
// and group where the process may give them), and flushed to disk. On failure nothing is left behind.
OsFileResult WriteNewScoreFile(const char *path, ScoreFile like, const char *bytes, size_t length,
                               char *newName, size_t newNameSize);

// Puts the new file in the place of path in one step; on failure the new file is removed.
OsFileResult ReplaceScoreFile(const char *newName, const char *path);

// Rewrites the regular file at path in place with bytes, so that it reads as the old number or the new at
// every instant (blanks and zero bytes end a number), never through a link, and flushes it to disk.
OsFileResult RewriteScoreFileInPlace(const char *path, const char *bytes, size_t length);

// Removes the new files of saves that died before their replace: only names of the game's own pattern
// beside path, only regular files, only those whose process no longer runs. The caller holds the lock.
void RemoveLeftoverScoreFiles(const char *path);

// The system's words for an error number, for a warning.
const char *ScoreFileErrorText(int systemError);

#endif // KORVANDEL_OS_OS_FILE_H
