// score_file/score_file.h: the few things the high score asks of the file system, as plain functions.
//
// The rules of the file (what a number is, which number wins, what is warned) live in high_score.cpp; this
// is only the machine's side, with one implementation file per kind of system, chosen by the build: posix.cpp
// (Linux and the web) or windows.cpp, and names.cpp on both. Each function says what it promises; none
// blocks for long, none writes through a link, and none ends the process, whatever stands at the name.

#ifndef KORVANDEL_SCORE_FILE_H
#define KORVANDEL_SCORE_FILE_H

#include <stddef.h>
#include <stdint.h>

// What an operation came to. The high score's rules decide what each means for the save.
enum ScoreFileOutcome
{
    SCORE_FILE_DONE,       // it succeeded
    SCORE_FILE_MISSING,    // nothing usable is at the name (nothing there, or a link to nothing)
    SCORE_FILE_NO_CONTENT, // something at the name that can hold no number: a FIFO, a folder, a link loop
    SCORE_FILE_BUSY,       // another program holds the lock and did not let go within the wait
    SCORE_FILE_NO_LOCK,    // the file system keeps no locks (a network file system without its lock service)
    SCORE_FILE_NO_ROOM,    // the disk or the quota is full: a rewrite in place may still fit
    SCORE_FILE_REFUSED,    // the folder takes no new file: a rewrite in place may still be allowed
    SCORE_FILE_FAILED,     // anything else
};

struct ScoreFileResult
{
    ScoreFileOutcome outcome;
    int systemError; // the system's own error number where it gave one, for the warning; else 0
};

// An open file: a descriptor or a system handle, whichever the system uses; -1 for none.
struct ScoreFile
{
    intptr_t handle;
};

// Opens the regular file at path for reading, never waiting on whatever stands there. With create, an empty
// file is made where there is none (never through a link), so that there is something to lock. Anything
// but a regular file is closed again and reported as SCORE_FILE_NO_CONTENT.
ScoreFileResult OpenScoreFile(const char *path, bool create, ScoreFile *file);

// True if the file at path is there and this user could not open it for writing, as an open for writing
// would judge it (following a link). On POSIX: its permission bits, an immutable file or a read-only file
// system, and root may write whatever the bits say; on Windows: its read-only attribute, for every user.
bool ScoreFileIsReadOnly(const char *path);

// Takes the exclusive lock on the open file, waiting at most waitMilliseconds for another holder to let
// go (0: one try). The lock lasts until CloseScoreFile.
ScoreFileResult LockScoreFile(ScoreFile file, int waitMilliseconds);

// True if the open file is still the one at path (a save elsewhere may have replaced it meanwhile).
bool ScoreFileIsAt(ScoreFile file, const char *path);

// Reads the next block of the file into buffer; *got is 0 at the end.
ScoreFileResult ReadScoreFile(ScoreFile file, unsigned char *buffer, size_t size, size_t *got);

// Closes the file, which also lets go of its lock. Accepts the file of none.
void CloseScoreFile(ScoreFile file);

// Writes bytes to a new file beside path under a fresh name of the game's own (returned in newName),
// created so that it can be no existing file or link, with the permission bits of `like` (and its owner
// and group where the process may give them), and flushed to disk. On failure nothing is left behind.
ScoreFileResult WriteNewScoreFile(const char *path, ScoreFile like, const char *bytes, size_t length,
                                  char *newName, size_t newNameSize);

// Puts the new file in the place of path in one step; on failure the new file is removed.
ScoreFileResult ReplaceScoreFile(const char *newName, const char *path);

// Rewrites the regular file at path in place with bytes, so that it reads as the old number or the new at
// every instant (blanks and zero bytes end a number), never through a link, and flushes it to disk.
ScoreFileResult RewriteScoreFileInPlace(const char *path, const char *bytes, size_t length);

// Removes the new files of saves that died before their replace: only names of the game's own pattern
// beside path, only regular files, only those whose process no longer runs. The caller holds the lock.
void RemoveLeftoverScoreFiles(const char *path);

// The name of a save's new file beside path, <path>.<pid>-<attempt>.new (names.cpp, for every
// system): the process that made it, and its attempt at a fresh name.
void ScoreFileNewName(char *name, size_t nameSize, const char *path, long processId, int attempt);

// The process id in a name made by ScoreFileNewName for path, or -1 if the name is not one.
long ScoreFileNewNameOwner(const char *name, const char *path);

// The system's words for an error number, for a warning.
const char *ScoreFileErrorText(int systemError);

#endif // KORVANDEL_SCORE_FILE_H
