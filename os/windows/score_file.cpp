// windows/score_file.cpp: the score file's operations on Windows.
//
// Windows refuses to put a file in the place of one that is open, by anyone, whatever the sharing (wine
// too), so hs.txt is never held open across a save: opening only looks at it (and notes which file it is),
// reading opens it for the time of the reads, and a replace first closes what this process still reads.
// The lock is therefore not on hs.txt but on hs.txt.lock beside it: LockFileEx on its first byte, tried
// without waiting and again for a bounded time, so no holder stalls the caller. Whoever holds the lock
// removes the lock file before letting go; a copy that waited on the removed file sees that it is no longer
// the one at the name and locks again, as with hs.txt on Linux. Only a save killed while it held the lock
// leaves hs.txt.lock behind, and the next save removes it. A save's new file is written, flushed
// (FlushFileBuffers) and closed, then moved over hs.txt with MoveFileExW (replace, write through). Files
// are opened in binary, sharing reading, writing and deletion, and links (reparse points) are never
// followed: a link at the name holds no number.

#include "os/score_file.h"
#include "os/files.h"
#include "windows_io.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

static const int NEW_NAME_TRIES = 100; // fresh names tried for the new file before giving up
static const DWORD LOCK_POLL_MILLISECONDS = 1;
static const char LOCK_SUFFIX[] = ".lock";
static const int SCORE_SLOTS = 8;                  // score files open at once: the game needs two at most
static const char NEW_NAME_PATTERN[] = "%s.*.new"; // what NewFileName makes, for FindFirstFile
static const size_t MAX_NAME = 256;

// What the game calls a score file: hs.txt by name and identity, the handle its reads go through (opened
// at the first read), and the lock file's handle while the lock is held. ScoreFile.handle is the index.
struct ScoreSlot
{
    bool used;
    char path[MAX_NAME];
    BY_HANDLE_FILE_INFORMATION identity; // of the file at the name when it was opened
    HANDLE reading;
    HANDLE lock;
};

static ScoreSlot scoreSlots[SCORE_SLOTS];

static OsFileResult Done(void)
{
    return OsFileResult{OS_FILE_DONE, 0};
}

// Whether the open handle is a plain file: no folder, no link, no device.
static bool IsRegularFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & notPlain) == 0;
}

// The same file: one volume, one file index.
static bool SameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the open handle is still the file at the name.
static bool HandleIsAt(HANDLE handle, const char *name)
{
    BY_HANDLE_FILE_INFORMATION opened = {};
    BY_HANDLE_FILE_INFORMATION atName = {};
    HANDLE named = OpenName(name, 0, OPEN_EXISTING); // no access: only its identity is asked
    const bool same = named != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &opened) &&
                      GetFileInformationByHandle(named, &atName) && SameFile(opened, atName);
    if (named != INVALID_HANDLE_VALUE)
    {
        CloseHandle(named);
    }
    return same;
}

static ScoreSlot *Slot(ScoreFile file)
{
    return file.handle >= 0 && file.handle < SCORE_SLOTS && scoreSlots[file.handle].used
               ? &scoreSlots[file.handle]
               : nullptr;
}

// The failure of opening a name: a folder holds no number, and whatever else Windows says.
static OsFileResult OpenNameFailure(const char *name)
{
    const DWORD error = GetLastError();
    wchar_t wide[MAX_PATH_CHARACTERS];
    const DWORD attributes = WideName(name, wide, MAX_PATH_CHARACTERS) ? GetFileAttributesW(wide) : 0;
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return folder ? OsFileResult{OS_FILE_NO_CONTENT, static_cast<int>(error)} : FailureOf(error);
}

OsFileResult OpenScoreFile(const char *path, bool create, ScoreFile *file)
{
    file->handle = -1;
    int free = 0;
    while (free < SCORE_SLOTS && scoreSlots[free].used)
    {
        free++;
    }
    if (free == SCORE_SLOTS || strlen(path) >= MAX_NAME)
    {
        return FailureOf(ERROR_TOO_MANY_OPEN_FILES);
    }
    HANDLE handle = OpenName(path, GENERIC_READ, create ? OPEN_ALWAYS : OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
    {
        // Another program holds it, sharing not even reading: only its identity is asked here (an open
        // for no access passes any sharing), and the lock waits for the holder to let go.
        handle = OpenName(path, 0, OPEN_EXISTING);
    }
    if (handle == INVALID_HANDLE_VALUE)
    {
        return OpenNameFailure(path);
    }
    ScoreSlot opened = {true, {}, {}, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    const bool regular = IsRegularFile(handle) && GetFileInformationByHandle(handle, &opened.identity);
    CloseHandle(handle); // held open, it would stop any save from replacing it
    if (!regular)
    {
        return OsFileResult{OS_FILE_NO_CONTENT, 0};
    }
    strcpy(opened.path, path);
    scoreSlots[free] = opened;
    file->handle = free;
    return Done();
}

bool ScoreFileIsReadOnly(const char *path)
{
    wchar_t wide[MAX_PATH_CHARACTERS];
    const DWORD attributes = WideName(path, wide, MAX_PATH_CHARACTERS) ? GetFileAttributesW(wide) : 0;
    // A folder's read-only attribute says nothing about writing into it.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens the lock file beside the score file, creating it where there is none.
static HANDLE OpenLockFile(const ScoreSlot &slot, char *lockName, size_t lockNameSize)
{
    snprintf(lockName, lockNameSize, "%s%s", slot.path, LOCK_SUFFIX);
    return OpenName(lockName, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS);
}

// Whether another program holds the file at path so that it can be neither read nor replaced: opened
// sharing only reading (as .NET's File.OpenRead, editors and backup tools do), or sharing nothing.
static bool HeldElsewhere(const char *path)
{
    HANDLE probe = OpenName(path, GENERIC_READ | DELETE, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE)
    {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(probe);
    return false;
}

// Whether a name is in its folder's listing: a file being removed is, though it cannot be opened.
static bool Listed(const char *name)
{
    wchar_t wide[MAX_PATH_CHARACTERS];
    WIN32_FIND_DATAW entry = {};
    HANDLE search =
        WideName(name, wide, MAX_PATH_CHARACTERS) ? FindFirstFileW(wide, &entry) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    FindClose(search);
    return true;
}

OsFileResult LockScoreFile(ScoreFile file, int waitMilliseconds)
{
    ScoreSlot *slot = Slot(file);
    if (slot == nullptr)
    {
        return FailureOf(ERROR_INVALID_HANDLE);
    }
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMilliseconds);
    char lockName[MAX_NAME + sizeof LOCK_SUFFIX];
    for (;;)
    {
        HANDLE lock = OpenLockFile(*slot, lockName, sizeof lockName);
        DWORD error = GetLastError();
        if (lock != INVALID_HANDLE_VALUE)
        {
            OVERLAPPED at = {};
            if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            {
                // Another program holding hs.txt itself stops a save as a copy holding the lock does.
                const bool held = HeldElsewhere(slot->path);
                if (!held && HandleIsAt(lock, lockName))
                {
                    slot->lock = lock;
                    return Done();
                }
                // Removed by the holder before it let go: lock the new one.
                error = held ? ERROR_SHARING_VIOLATION : ERROR_LOCK_VIOLATION;
            }
            else
            {
                error = GetLastError();
            }
            CloseHandle(lock);
        }
        // A lock file being removed cannot be opened until its last holder lets go; where there is none,
        // access denied means the folder takes no new file (Program Files, say).
        if (error == ERROR_ACCESS_DENIED && !Listed(lockName))
        {
            return FailureOf(error);
        }
        const bool busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ||
                          error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy)
        {
            return OsFileResult{OS_FILE_NO_LOCK, static_cast<int>(error)};
        }
        if (GetTickCount64() >= deadline)
        {
            return FailureOf(ERROR_LOCK_VIOLATION);
        }
        Sleep(LOCK_POLL_MILLISECONDS);
    }
}

bool ScoreFileIsAt(ScoreFile file, const char *path)
{
    const ScoreSlot *slot = Slot(file);
    BY_HANDLE_FILE_INFORMATION atPath = {};
    HANDLE named = OpenName(path, 0, OPEN_EXISTING); // no access: only its identity is asked
    const bool same = slot != nullptr && named != INVALID_HANDLE_VALUE &&
                      GetFileInformationByHandle(named, &atPath) && SameFile(slot->identity, atPath);
    if (named != INVALID_HANDLE_VALUE)
    {
        CloseHandle(named);
    }
    return same;
}

OsFileResult ReadScoreFile(ScoreFile file, unsigned char *buffer, size_t size, size_t *got)
{
    *got = 0;
    ScoreSlot *slot = Slot(file);
    if (slot == nullptr)
    {
        return FailureOf(ERROR_INVALID_HANDLE);
    }
    if (slot->reading == INVALID_HANDLE_VALUE)
    {
        slot->reading = OpenName(slot->path, GENERIC_READ, OPEN_EXISTING);
        if (slot->reading == INVALID_HANDLE_VALUE)
        {
            return FailureOf(GetLastError());
        }
    }
    DWORD read = 0;
    const DWORD wanted = size > 0xffff ? 0xffff : static_cast<DWORD>(size);
    if (!ReadFile(slot->reading, buffer, wanted, &read, nullptr))
    {
        return FailureOf(GetLastError());
    }
    *got = read;
    return Done();
}

// Stops reading every score file of this process open on path, so that path can be replaced.
static void StopReading(const char *path)
{
    for (ScoreSlot &slot : scoreSlots)
    {
        if (slot.used && slot.reading != INVALID_HANDLE_VALUE && strcmp(slot.path, path) == 0)
        {
            CloseHandle(slot.reading);
            slot.reading = INVALID_HANDLE_VALUE;
        }
    }
}

void CloseScoreFile(ScoreFile file)
{
    ScoreSlot *slot = Slot(file);
    if (slot == nullptr)
    {
        return;
    }
    if (slot->reading != INVALID_HANDLE_VALUE)
    {
        CloseHandle(slot->reading);
    }
    if (slot->lock != INVALID_HANDLE_VALUE)
    {
        // Removed while still locked, so that no copy takes the lock on a file about to go.
        FILE_DISPOSITION_INFO remove = {TRUE};
        SetFileInformationByHandle(slot->lock, FileDispositionInfo, &remove, sizeof remove);
        CloseHandle(slot->lock);
    }
    *slot = ScoreSlot{};
}

OsFileResult WriteNewScoreFile(const char *path, ScoreFile like, const char *bytes, size_t length,
                               char *newName, size_t newNameSize)
{
    (void)like; // a new file takes the folder's permissions, as every file made there does
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < NEW_NAME_TRIES && handle == INVALID_HANDLE_VALUE; attempt++)
    {
        NewFileName(newName, newNameSize, path, static_cast<long>(GetCurrentProcessId()), attempt);
        handle = OpenName(newName, GENERIC_WRITE, CREATE_NEW);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
        {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE)
    {
        return FailureOf(GetLastError());
    }
    const bool done = CloseFinished(handle, WriteAll(handle, bytes, length) && FlushFileBuffers(handle));
    if (!done)
    {
        const DWORD error = GetLastError();
        DeleteName(newName);
        return FailureOf(error);
    }
    return Done();
}

OsFileResult ReplaceScoreFile(const char *newName, const char *path)
{
    StopReading(path);
    wchar_t wideNew[MAX_PATH_CHARACTERS];
    wchar_t widePath[MAX_PATH_CHARACTERS];
    if (WideName(newName, wideNew, MAX_PATH_CHARACTERS) && WideName(path, widePath, MAX_PATH_CHARACTERS) &&
        MoveFileExW(wideNew, widePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        return Done();
    }
    const DWORD error = GetLastError();
    DeleteName(newName);
    return FailureOf(error);
}

// Writes the bytes at the start of the file; should a write fail part of the way, the old bytes (what
// the first `length` bytes were) are put back, so the file never holds the start of one number and the
// rest of another.
static bool PutAtStart(HANDLE handle, const char *bytes, const char *old, size_t length)
{
    size_t put = 0;
    while (put < length)
    {
        DWORD written = 0;
        if (!WriteFile(handle, bytes + put, static_cast<DWORD>(length - put), &written, nullptr) ||
            written == 0)
        {
            break;
        }
        put += written;
    }
    if (put == length)
    {
        return true;
    }
    const DWORD error = GetLastError();
    const LARGE_INTEGER start = {};
    DWORD written = 0;
    if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
    {
        WriteFile(handle, old, static_cast<DWORD>(put), &written, nullptr);
    }
    SetLastError(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    return false;
}

OsFileResult RewriteScoreFileInPlace(const char *path, const char *bytes, size_t length)
{
    HANDLE handle = OpenName(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return OpenNameFailure(path);
    }
    LARGE_INTEGER size = {};
    bool done = IsRegularFile(handle) && GetFileSizeEx(handle, &size);
    if (!done)
    {
        SetLastError(ERROR_DIRECTORY);
    }
    // The bytes, and one blank that ends the number where the old file goes on past them.
    char text[32];
    size_t textLength = length < sizeof text - 1 ? length : sizeof text - 1;
    memcpy(text, bytes, textLength);
    if (static_cast<size_t>(size.QuadPart) > textLength)
    {
        text[textLength++] = ' ';
    }
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(length);
    const LARGE_INTEGER start = {};
    // Growing first means the write needs no new room; the zero bytes it adds end the old number.
    const bool grow = static_cast<size_t>(size.QuadPart) < length;
    const bool shrink = static_cast<size_t>(size.QuadPart) > length;
    done = done && (!grow || (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle)));
    // What the new bytes go over; past the old end, the zero bytes growing adds.
    char old[sizeof text] = {};
    DWORD oldLength = 0;
    done = done && SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
           ReadFile(handle, old, static_cast<DWORD>(textLength), &oldLength, nullptr);
    done = done && SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
           PutAtStart(handle, text, old, textLength);
    done = done && (!shrink || (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle)));
    done = done && FlushFileBuffers(handle);
    done = CloseFinished(handle, done);
    return done ? Done() : FailureOf(GetLastError());
}

void RemoveLeftoverScoreFiles(const char *path)
{
    if (strchr(path, '/') != nullptr || strchr(path, '\\') != nullptr)
    {
        return; // the game's file is always in the working folder
    }
    char pattern[MAX_PATH_CHARACTERS];
    snprintf(pattern, sizeof pattern, NEW_NAME_PATTERN, path);
    WIN32_FIND_DATAA entry = {};
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
    {
        return;
    }
    do
    {
        const long owner = NewFileNameOwner(entry.cFileName, path);
        const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (owner <= 0 || static_cast<DWORD>(owner) == GetCurrentProcessId() ||
            (entry.dwFileAttributes & notPlain) != 0)
        {
            continue;
        }
        // Only a process that is gone for certain: one that runs, or that we may not look at, may be in
        // the middle of its save.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(owner));
        if (process == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
        {
            DeleteName(entry.cFileName);
        }
        else if (process != nullptr)
        {
            CloseHandle(process);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

const char *ScoreFileErrorText(int systemError)
{
    return OsErrorText(systemError);
}
