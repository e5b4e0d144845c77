// windows/windows_io.h: the steps the Windows side's files and score file share.

#ifndef KORVANDEL_OS_WINDOWS_IO_H
#define KORVANDEL_OS_WINDOWS_IO_H

#include "os/files.h"

#include <windows.h>

#include <stddef.h>

static const int MAX_PATH_CHARACTERS = 1024;
static const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names are UTF-8 text; Windows wants them in UTF-16.
bool WideName(const char *name, wchar_t *wide, int wideSize);

// Opens the name for `access`, sharing everything, without following a link (a reparse point), as
// `disposition` says; INVALID_HANDLE_VALUE with the last error set otherwise.
HANDLE OpenName(const char *name, DWORD access, DWORD disposition);

// Writes all of the bytes, so that a full disk reports its error; a write of nothing is a failure.
bool WriteAll(HANDLE handle, const void *bytes, size_t length);

// Closes a handle the caller has finished with; true if `done` and the close succeeded. The last error
// keeps the first failure, the caller's rather than the close's.
bool CloseFinished(HANDLE handle, bool done);

// Removes a name of this process's own: a file it made, or a leftover of a write that died. A link is
// removed itself, never what it names.
void DeleteName(const char *name);

// Where the game plays away from its program's folder (play_folder.cpp): the path beside the program of
// a relative name, for a file the game only reads; false while it plays beside the program.
bool ProgramFolderPath(const char *name, wchar_t *path, int pathSize);

// The outcome of a failed call, from GetLastError's code.
OsFileResult FailureOf(DWORD error);

#endif // KORVANDEL_OS_WINDOWS_IO_H
