// windows/files.cpp: whole files, new files and files written into place on Windows (see files.h).
//
// Files are opened in binary, so no byte of a PNG, GIF or MP3 is ever translated as a line end, and never
// inherited by a program the game might start. A file written into place is written, flushed
// (FlushFileBuffers) and closed, then moved over the old one with MoveFileExW (replace, write through),
// which replaces a link at the name itself.

#include "os/files.h"
#include "windows_io.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

static const int NEW_NAME_TRIES = 100; // fresh names tried for a new file before giving up
static const DWORD NO_FOLLOW = FILE_FLAG_OPEN_REPARSE_POINT;
static const DWORD LARGEST_WRITE = 0xffff;

bool WideName(const char *name, wchar_t *wide, int wideSize)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, wideSize) > 0;
}

HANDLE OpenName(const char *name, DWORD access, DWORD disposition)
{
    wchar_t wide[MAX_PATH_CHARACTERS];
    if (!WideName(name, wide, MAX_PATH_CHARACTERS))
    {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide, access, SHARE_ALL, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | NO_FOLLOW,
                       nullptr);
}

bool WriteAll(HANDLE handle, const void *bytes, size_t length)
{
    const char *next = static_cast<const char *>(bytes);
    while (length > 0)
    {
        DWORD written = 0;
        const DWORD chunk = length > LARGEST_WRITE ? LARGEST_WRITE : static_cast<DWORD>(length);
        if (!WriteFile(handle, next, chunk, &written, nullptr) || written == 0)
        {
            return false;
        }
        next += written;
        length -= written;
    }
    return true;
}

bool CloseFinished(HANDLE handle, bool done)
{
    const DWORD error = GetLastError();
    const bool closed = CloseHandle(handle) != 0;
    if (!done)
    {
        SetLastError(error);
    }
    return done && closed;
}

void DeleteName(const char *name)
{
    wchar_t wide[MAX_PATH_CHARACTERS];
    if (WideName(name, wide, MAX_PATH_CHARACTERS))
    {
        DeleteFileW(wide);
    }
}

OsFileResult FailureOf(DWORD error)
{
    const int code = static_cast<int>(error);
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return OsFileResult{OS_FILE_MISSING, code};
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_DIRECTORY:
        return OsFileResult{OS_FILE_NO_CONTENT, code};
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: // another program holds the file, sharing too little
        return OsFileResult{OS_FILE_BUSY, code};
    case ERROR_NOT_SAME_DEVICE:
        return OsFileResult{OS_FILE_FIXED, code};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return OsFileResult{OS_FILE_NO_ROOM, code};
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return OsFileResult{OS_FILE_REFUSED, code};
    default:
        return OsFileResult{OS_FILE_FAILED, code};
    }
}

// Whether the open handle is a plain file on a disk: no folder, no device.
static bool IsDiskFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

OsFileResult ReadWholeFile(const char *path, void *buffer, size_t capacity, size_t *length)
{
    *length = 0;
    wchar_t wide[MAX_PATH_CHARACTERS];
    if (!WideName(path, wide, MAX_PATH_CHARACTERS))
    {
        return FailureOf(ERROR_INVALID_NAME);
    }
    // Following a link, as any program reading a file does; a folder opens only with backup semantics.
    HANDLE handle =
        CreateFileW(wide, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide);
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return folder ? OsFileResult{OS_FILE_NO_CONTENT, static_cast<int>(error)} : FailureOf(error);
    }
    OsFileResult result = {OS_FILE_DONE, 0};
    if (!IsDiskFile(handle))
    {
        result = OsFileResult{OS_FILE_NO_CONTENT, 0};
    }
    // Read to one byte past the capacity: a file that grew meanwhile is still found too large.
    char *into = static_cast<char *>(buffer);
    size_t got = 0;
    while (result.outcome == OS_FILE_DONE)
    {
        char extra = 0;
        const bool past = got == capacity;
        const size_t left = capacity - got;
        const DWORD wanted = past ? 1 : left > LARGEST_WRITE ? LARGEST_WRITE : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(handle, past ? &extra : into + got, wanted, &read, nullptr))
        {
            result = FailureOf(GetLastError());
        }
        else if (read == 0)
        {
            break;
        }
        else if (past)
        {
            result = OsFileResult{OS_FILE_TOO_LARGE, 0};
        }
        else
        {
            got += read;
        }
    }
    CloseHandle(handle);
    *length = result.outcome == OS_FILE_DONE ? got : 0;
    return result;
}

OsFileResult WriteWholeFile(const char *path, const void *bytes, size_t length)
{
    char newName[MAX_PATH_CHARACTERS];
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < NEW_NAME_TRIES && handle == INVALID_HANDLE_VALUE; attempt++)
    {
        NewFileName(newName, sizeof newName, path, static_cast<long>(GetCurrentProcessId()), attempt);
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
    bool done = CloseFinished(handle, WriteAll(handle, bytes, length) && FlushFileBuffers(handle));
    wchar_t wideNew[MAX_PATH_CHARACTERS];
    wchar_t widePath[MAX_PATH_CHARACTERS];
    done = done && WideName(newName, wideNew, MAX_PATH_CHARACTERS) &&
           WideName(path, widePath, MAX_PATH_CHARACTERS) &&
           MoveFileExW(wideNew, widePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done)
    {
        const DWORD error = GetLastError();
        DeleteName(newName);
        return FailureOf(error);
    }
    return OsFileResult{OS_FILE_DONE, 0};
}

// Opens, then checks what was opened, so the file checked is the file read. A file the play folder does
// not have is looked for beside the program, where the game plays elsewhere (play_folder.h).
FILE *OpenRegularFileForReading(const char *fileName, const char **why)
{
    int fd = _open(fileName, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    static wchar_t beside[MAX_PATH_CHARACTERS];
    if (fd < 0 && errno == ENOENT && ProgramFolderPath(fileName, beside, MAX_PATH_CHARACTERS))
    {
        fd = _wopen(beside, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
        errno = fd < 0 ? ENOENT : errno; // the play folder's own answer: the file is not there
    }
    if (fd < 0)
    {
        // Windows refuses to open a folder as a file: access is denied.
        const int error = errno;
        const DWORD attributes = GetFileAttributesA(fileName);
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        *why = folder ? "is a folder" : error == ENOENT ? "does not exist" : "could not be opened";
        return nullptr;
    }
    struct _stat64 status = {};
    FILE *file = nullptr;
    const bool examined = _fstat64(fd, &status) == 0;
    if (!examined || (status.st_mode & _S_IFMT) != _S_IFREG)
    {
        *why = examined ? "is not a regular file" : "could not be examined";
    }
    else if (status.st_size == 0)
    {
        *why = "is empty";
    }
    else if ((file = _fdopen(fd, "rb")) == nullptr)
    {
        *why = "could not be opened";
    }
    if (file == nullptr)
    {
        _close(fd);
    }
    return file;
}

// The errno of a failed CreateFileA, as the callers word their warnings by it.
static int ErrnoOfCreate(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

// CREATE_NEW makes the check for an existing file and the creation one step; the handle is not
// inheritable, and the C runtime's stream over it writes bytes as they are.
FILE *CreateNewFile(const char *fileName)
{
    HANDLE handle = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        errno = ErrnoOfCreate(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    FILE *file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file != nullptr)
    {
        return file;
    }
    if (fd >= 0)
    {
        _close(fd); // closes the handle too
    }
    else
    {
        CloseHandle(handle);
    }
    DeleteFileA(fileName); // ours: created exclusively above
    errno = ENOMEM;
    return nullptr;
}

// Windows has no pwrite for C runtime files: the write goes to the offset, then the position goes back to
// where stdio's next write expects it.
bool WriteFileAt(FILE *file, int64_t offset, const void *bytes, size_t count)
{
    if (fflush(file) != 0)
    {
        return false;
    }
    const int fd = _fileno(file);
    const int64_t position = _lseeki64(fd, 0, SEEK_CUR);
    if (position < 0 || _lseeki64(fd, offset, SEEK_SET) != offset)
    {
        return false;
    }
    const char *next = static_cast<const char *>(bytes);
    size_t left = count;
    while (left > 0)
    {
        const int written = _write(fd, next, static_cast<unsigned int>(left));
        if (written <= 0)
        {
            _lseeki64(fd, position, SEEK_SET);
            return false;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return _lseeki64(fd, position, SEEK_SET) == position;
}

// Windows' own words, without the full stop and line end it ends them with.
const char *OsErrorText(int systemError)
{
    static char text[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
    if (length == 0)
    {
        snprintf(text, sizeof text, "system error %d", systemError);
        return text;
    }
    size_t end = length;
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == '.'))
    {
        end--;
    }
    text[end] = '\0';
    return text;
}
