// posix/score_file.cpp: the score file's operations on Linux and other POSIX systems (the page's
// emscripten among them).
//
// Locks are flock locks on the file itself, taken without blocking and tried again for a bounded time, so
// no holder can stall the caller. A new file is created with O_EXCL | O_NOFOLLOW under a name holding this
// process's id, so it is never an existing file or a link, and a leftover of a killed save tells whose it
// was.
//
// Signals: a write past the file-size limit raises SIGXFSZ, which would end the game. The writes hold the
// write signals (held_signals.h), so such a write fails like any other.

#include "os/score_file.h"
#include "os/files.h"
#include "os/held_signals.h"
#include "posix_io.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const int CREATE_TRIES = 8; // a name that keeps appearing and vanishing is given up on
static const long LOCK_POLL_NANOSECONDS = 1000000;

// The descriptor a ScoreFile holds.
static int Descriptor(ScoreFile file)
{
    return static_cast<int>(file.handle);
}

static OsFileResult Done(void)
{
    return OsFileResult{OS_FILE_DONE, 0};
}

OsFileResult OpenScoreFile(const char *path, bool create, ScoreFile *file)
{
    file->handle = -1;
    int handle = -1;
    for (int attempt = 0; attempt < CREATE_TRIES && handle < 0; attempt++)
    {
        // Non-blocking, so that opening a FIFO returns at once.
        handle = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (handle >= 0 || errno != ENOENT || !create)
        {
            break;
        }
        // O_EXCL follows no link, so a dangling link at the name creates nothing.
        handle = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, NEW_FILE_MODE);
        if (handle < 0 && errno != EEXIST)
        {
            break;
        }
    }
    if (handle < 0)
    {
        return errno == EEXIST ? OsFileResult{OS_FILE_MISSING, ENOENT} : FailureOf(errno);
    }
    struct stat info;
    OsFileResult shape = Done();
    if (fstat(handle, &info) != 0)
    {
        shape = FailureOf(errno);
    }
    else if (!S_ISREG(info.st_mode))
    {
        shape = OsFileResult{OS_FILE_NO_CONTENT, 0};
    }
    if (shape.outcome != OS_FILE_DONE)
    {
        close(handle);
        return shape;
    }
    file->handle = handle;
    return Done();
}

bool ScoreFileIsReadOnly(const char *path)
{
    // As an open for writing judges it: by the effective user. Where that is the real one the plain check
    // does, which is also all emscripten's file system takes.
    int flags = geteuid() == getuid() && getegid() == getgid() ? 0 : AT_EACCESS;
    return faccessat(AT_FDCWD, path, W_OK, flags) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

// Milliseconds on the monotonic clock.
static long long NowMilliseconds(void)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

OsFileResult LockScoreFile(ScoreFile file, int waitMilliseconds)
{
    long long deadline = NowMilliseconds() + waitMilliseconds;
    for (;;)
    {
        if (flock(Descriptor(file), LOCK_EX | LOCK_NB) == 0)
        {
            return Done();
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno != EWOULDBLOCK)
        {
            return OsFileResult{OS_FILE_NO_LOCK, errno}; // no lock to be had here at all
        }
        if (NowMilliseconds() >= deadline)
        {
            return FailureOf(EWOULDBLOCK);
        }
        timespec pause = {0, LOCK_POLL_NANOSECONDS};
        nanosleep(&pause, nullptr);
    }
}

bool ScoreFileIsAt(ScoreFile file, const char *path)
{
    struct stat opened;
    struct stat named;
    return fstat(Descriptor(file), &opened) == 0 && stat(path, &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

OsFileResult ReadScoreFile(ScoreFile file, unsigned char *buffer, size_t size, size_t *got)
{
    ssize_t read_ = 0;
    do
    {
        read_ = read(Descriptor(file), buffer, size);
    } while (read_ < 0 && errno == EINTR);
    *got = read_ > 0 ? static_cast<size_t>(read_) : 0;
    return read_ < 0 ? FailureOf(errno) : Done();
}

void CloseScoreFile(ScoreFile file)
{
    if (file.handle >= 0)
    {
        close(Descriptor(file));
    }
}

// Gives the new file the permission bits of `like`, and its owner and group where this process may.
static bool TakeSettingsOf(int file, ScoreFile like)
{
    struct stat info;
    if (like.handle < 0 || fstat(Descriptor(like), &info) != 0)
    {
        return true; // nothing to take: the new file keeps the plain mode
    }
    if (fchown(file, info.st_uid, info.st_gid) != 0)
    {
        // Not allowed to give it away: keep at least the group where that is one of ours.
        (void)!fchown(file, static_cast<uid_t>(-1), info.st_gid);
    }
    return fchmod(file, info.st_mode & 0777) == 0;
}

OsFileResult WriteNewScoreFile(const char *path, ScoreFile like, const char *bytes, size_t length,
                               char *newName, size_t newNameSize)
{
    HeldSignals held = HoldWriteSignals();
    int file = CreateNewFileBeside(path, newName, newNameSize);
    bool done = file >= 0;
    if (done)
    {
        done = CloseFinished(file,
                             WriteAll(file, bytes, length) && TakeSettingsOf(file, like) && fsync(file) == 0);
        if (!done)
        {
            int error = errno;
            unlink(newName);
            errno = error;
        }
    }
    int error = errno;
    ReleaseWriteSignals(&held);
    return done ? Done() : FailureOf(error);
}

OsFileResult ReplaceScoreFile(const char *newName, const char *path)
{
    if (rename(newName, path) == 0)
    {
        return Done();
    }
    int error = errno;
    unlink(newName);
    // A file bound onto the name (as a container mounts one) is busy; a name on another file system
    // than its folder's cannot be renamed over either. The file itself may still be written.
    if (error == EBUSY || error == EXDEV)
    {
        return OsFileResult{OS_FILE_FIXED, error};
    }
    return FailureOf(error);
}

// Writes all of the bytes at the start of the file, going on after a short write. Should a write fail
// part of the way, the old bytes are put back where the new went, so the file never holds the start of one
// number and the rest of another: `old` holds what the first `length` bytes were.
static bool PutAtStart(int file, const char *bytes, const char *old, size_t length)
{
    size_t put = 0;
    while (put < length)
    {
        ssize_t written = pwrite(file, bytes + put, length - put, static_cast<off_t>(put));
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            errno = written == 0 ? EIO : errno; // a write of nothing that says no more
            break;
        }
        put += static_cast<size_t>(written);
    }
    if (put == length)
    {
        return true;
    }
    int error = errno;
    for (size_t back = 0; back < put;)
    {
        ssize_t written = pwrite(file, old + back, put - back, static_cast<off_t>(back));
        if (written <= 0 && !(written < 0 && errno == EINTR))
        {
            break; // nothing more can be done: the file system takes no write at all
        }
        back += written > 0 ? static_cast<size_t>(written) : 0;
    }
    errno = error;
    return false;
}

OsFileResult RewriteScoreFileInPlace(const char *path, const char *bytes, size_t length)
{
    // For reading and writing: the old bytes are read first, to be put back should the write fail.
    int file = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
    {
        return FailureOf(errno);
    }
    HeldSignals held = HoldWriteSignals();
    struct stat info;
    bool done = fstat(file, &info) == 0;
    if (done && !S_ISREG(info.st_mode))
    {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        done = false;
    }
    size_t size = done ? static_cast<size_t>(info.st_size) : 0;
    // The bytes, and one blank that ends the number where the old file goes on past them.
    char text[32];
    size_t textLength = length < sizeof text - 1 ? length : sizeof text - 1;
    memcpy(text, bytes, textLength);
    if (size > textLength)
    {
        text[textLength++] = ' ';
    }
    // A write past the file-size limit would be cut short, leaving a wrong number: fail before it.
    rlimit limit;
    if (done && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        textLength > limit.rlim_cur)
    {
        errno = EFBIG;
        done = false;
    }
    // What the new bytes go over; past the old end, the zero bytes growing adds.
    char old[sizeof text] = {};
    ssize_t oldLength = done ? pread(file, old, textLength, 0) : -1;
    done = done && oldLength >= 0;
    // Growing first means the write needs no new room; the zero bytes it adds end the old number.
    bool grown = done && size < length;
    done = done && (!grown || ftruncate(file, static_cast<off_t>(length)) == 0);
    bool put = done && PutAtStart(file, text, old, textLength);
    if (done && !put && grown)
    {
        int error = errno;
        (void)!ftruncate(file, static_cast<off_t>(size)); // as it was, though the zeros read the same
        errno = error;
    }
    done = put && (size <= length || ftruncate(file, static_cast<off_t>(length)) == 0);
    done = done && fsync(file) == 0;
    done = CloseFinished(file, done);
    int error = errno;
    ReleaseWriteSignals(&held);
    return done ? Done() : FailureOf(error);
}

void RemoveLeftoverScoreFiles(const char *path)
{
    if (strchr(path, '/') != nullptr)
    {
        return; // the game's file is always in the working folder
    }
    DIR *folder = opendir(".");
    if (folder == nullptr)
    {
        return;
    }
    for (dirent *entry = readdir(folder); entry != nullptr; entry = readdir(folder))
    {
        long owner = NewFileNameOwner(entry->d_name, path);
        struct stat info;
        if (owner <= 0 || owner == static_cast<long>(getpid()) ||
            fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        {
            continue;
        }
        // Only a process that is gone for certain: one that runs, or that is not ours to signal, may be
        // in the middle of its save.
        if (kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
        {
            unlinkat(dirfd(folder), entry->d_name, 0); // removes the name itself, never what a link names
        }
    }
    closedir(folder);
}

const char *ScoreFileErrorText(int systemError)
{
    return OsErrorText(systemError);
}
