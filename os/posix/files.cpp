// posix/files.cpp: whole files, new files and files written into place on Linux and other POSIX systems
// (the page's emscripten among them); see files.h.
//
// Every open is non-blocking, so a FIFO at a name is refused at once, and what was opened is checked with
// fstat, so the file checked is the file read. New files are made with O_EXCL | O_NOFOLLOW; rename(2)
// replaces a link at the name itself. Writes hold the write signals (held_signals.h).

#include "os/files.h"
#include "os/held_signals.h"
#include "posix_io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const int NEW_NAME_TRIES = 100; // fresh names tried for a new file before giving up

bool WriteAll(int file, const void *bytes, size_t length)
{
    const char *next = static_cast<const char *>(bytes);
    while (length > 0)
    {
        ssize_t written = write(file, next, length);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            // A write of nothing, on a file system that says nothing more, would be tried for ever.
            errno = written == 0 ? EIO : errno;
            return false;
        }
        next += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

int CreateNewFileBeside(const char *path, char *name, size_t nameSize)
{
    for (int attempt = 0; attempt < NEW_NAME_TRIES; attempt++)
    {
        NewFileName(name, nameSize, path, static_cast<long>(getpid()), attempt);
        int file = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
        if (file >= 0 || errno != EEXIST)
        {
            return file;
        }
    }
    return -1;
}

bool CloseFinished(int file, bool done)
{
    int error = errno;
    bool closed = close(file) == 0;
    if (!done)
    {
        errno = error;
    }
    return done && closed;
}

OsFileResult FailureOf(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return OsFileResult{OS_FILE_MISSING, error};
    case ELOOP:
    case EISDIR:
    case ENXIO:
        return OsFileResult{OS_FILE_NO_CONTENT, error};
    case EWOULDBLOCK:
        return OsFileResult{OS_FILE_BUSY, error};
    case EFBIG:
        return OsFileResult{OS_FILE_TOO_LARGE, error};
    case ENOSPC:
    case EDQUOT:
        return OsFileResult{OS_FILE_NO_ROOM, error};
    case EACCES:
    case EPERM:
    case EROFS:
        return OsFileResult{OS_FILE_REFUSED, error};
    default:
        return OsFileResult{OS_FILE_FAILED, error};
    }
}

OsFileResult ReadWholeFile(const char *path, void *buffer, size_t capacity, size_t *length)
{
    *length = 0;
    int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
    {
        return FailureOf(errno);
    }
    struct stat info;
    OsFileResult result = {OS_FILE_DONE, 0};
    if (fstat(file, &info) != 0)
    {
        result = FailureOf(errno);
    }
    else if (!S_ISREG(info.st_mode))
    {
        result = OsFileResult{OS_FILE_NO_CONTENT, 0};
    }
    // Read to one byte past the capacity: a file that grew since fstat is still found too large.
    char *into = static_cast<char *>(buffer);
    size_t got = 0;
    while (result.outcome == OS_FILE_DONE)
    {
        char extra = 0;
        bool past = got == capacity;
        ssize_t read_ = past ? read(file, &extra, 1) : read(file, into + got, capacity - got);
        if (read_ < 0 && errno == EINTR)
        {
            continue;
        }
        if (read_ < 0)
        {
            result = FailureOf(errno);
        }
        else if (read_ == 0)
        {
            break;
        }
        else if (past)
        {
            result = OsFileResult{OS_FILE_TOO_LARGE, 0};
        }
        else
        {
            got += static_cast<size_t>(read_);
        }
    }
    close(file);
    *length = result.outcome == OS_FILE_DONE ? got : 0;
    return result;
}

// Flushes the folder that holds path, so that the rename in it survives a power cut too.
static void FlushFolderOf(const char *path)
{
    char folder[PATH_MAX];
    const char *slash = strrchr(path, '/');
    size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    if (length >= sizeof folder)
    {
        return;
    }
    if (slash == nullptr)
    {
        folder[0] = '.';
        length = 1;
    }
    else if (length == 0)
    {
        folder[0] = '/';
        length = 1;
    }
    else
    {
        memcpy(folder, path, length);
    }
    folder[length] = '\0';
    int handle = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0)
    {
        (void)fsync(handle); // some file systems cannot flush a folder; the rename is made all the same
        close(handle);
    }
}

OsFileResult WriteWholeFile(const char *path, const void *bytes, size_t length)
{
    HeldSignals held = HoldWriteSignals();
    char newName[PATH_MAX];
    int file = CreateNewFileBeside(path, newName, sizeof newName);
    bool done = file >= 0;
    if (done)
    {
        done = CloseFinished(file, WriteAll(file, bytes, length) && fsync(file) == 0);
        done = done && rename(newName, path) == 0;
        int error = errno;
        if (!done)
        {
            unlink(newName);
        }
        errno = error;
    }
    int error = errno;
    ReleaseWriteSignals(&held);
    if (!done)
    {
        return FailureOf(error);
    }
    FlushFolderOf(path);
    return OsFileResult{OS_FILE_DONE, 0};
}

FILE *OpenRegularFileForReading(const char *fileName, const char **why)
{
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        struct stat link = {};
        const bool dangling = error == ENOENT && lstat(fileName, &link) == 0 && S_ISLNK(link.st_mode);
        *why = dangling          ? "is a link to a file that does not exist"
               : error == ENOENT ? "does not exist"
               : error == EACCES ? "may not be read by this user"
                                 : "could not be opened";
        return nullptr;
    }
    struct stat status = {};
    FILE *file = nullptr;
    if (fstat(fd, &status) != 0)
    {
        *why = "could not be examined";
    }
    else if (S_ISDIR(status.st_mode))
    {
        *why = "is a folder";
    }
    else if (!S_ISREG(status.st_mode))
    {
        *why = "is not a regular file";
    }
    else if (status.st_size == 0)
    {
        *why = "is empty";
    }
    else if ((file = fdopen(fd, "rb")) == nullptr)
    {
        *why = "could not be opened";
    }
    if (file == nullptr)
    {
        close(fd);
    }
    return file;
}

// O_EXCL makes the check for an existing file and the creation one step.
FILE *CreateNewFile(const char *fileName)
{
    const int fd = open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return nullptr;
    }
    FILE *file = fdopen(fd, "wb");
    if (file == nullptr)
    {
        const int why = errno;
        close(fd);
        unlink(fileName); // ours: created exclusively above
        errno = why;
    }
    return file;
}

// pwrite leaves the descriptor's offset where it was, so stdio's next write goes on at the end.
bool WriteFileAt(FILE *file, int64_t offset, const void *bytes, size_t count)
{
    return fflush(file) == 0 && pwrite(fileno(file), bytes, count, (off_t)offset) == (ssize_t)count;
}

const char *OsErrorText(int systemError)
{
    return strerror(systemError);
}
