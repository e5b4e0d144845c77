// system.cpp: the desktop backend's system functions on Windows (see system.h).
//
// The clock is the performance counter. The frame wait sleeps on a waitable timer until just before the
// deadline, then yields until the counter reaches it: a timer (even a high-resolution one, and always under
// wine, whose timers tick in milliseconds) may wake a little late, and the deadline is what the frame
// schedule promises. Files are opened through the C runtime in binary mode, so no byte of a PNG, GIF or MP3
// is ever translated as a line end, and never inherited by a program the game might start.

#include "system.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace
{

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int64_t NS_PER_TIMER_TICK = 100;            // SetWaitableTimer's unit
constexpr int64_t HIGH_RESOLUTION_MARGIN_NS = 500000; // a high-resolution timer wakes within this
constexpr int64_t COARSE_MARGIN_NS = 2000000;         // a 1 ms timer period (timeBeginPeriod) within this
constexpr DWORD HIGH_RESOLUTION_FLAG = 0x00000002; // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803)

// The frame wait's timer, made at the first wait and kept for the process's life.
struct FrameTimer
{
    HANDLE handle;
    int64_t marginNs;
};

FrameTimer frameTimer = {};

// A high-resolution timer where Windows has one; else an ordinary timer with the system's timer period
// brought down to 1 ms, as games do.
void MakeFrameTimer(void)
{
    frameTimer.handle = CreateWaitableTimerExW(nullptr, nullptr, HIGH_RESOLUTION_FLAG, TIMER_ALL_ACCESS);
    frameTimer.marginNs = HIGH_RESOLUTION_MARGIN_NS;
    if (frameTimer.handle == nullptr)
    {
        timeBeginPeriod(1);
        frameTimer.handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        frameTimer.marginNs = COARSE_MARGIN_NS;
    }
}

} // namespace

// Reads the performance counter, split so that no product overflows.
int64_t MonotonicNs(void)
{
    LARGE_INTEGER count = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const int64_t seconds = count.QuadPart / frequency.QuadPart;
    const int64_t rest = count.QuadPart % frequency.QuadPart;
    return seconds * NS_PER_SECOND + rest * NS_PER_SECOND / frequency.QuadPart;
}

// The timer until the margin before the deadline, then short yields until it; never returns early.
void SleepUntil(int64_t deadlineNs)
{
    if (frameTimer.handle == nullptr)
    {
        MakeFrameTimer();
    }
    const int64_t sleepNs = deadlineNs - frameTimer.marginNs - MonotonicNs();
    if (sleepNs > 0 && frameTimer.handle != nullptr)
    {
        LARGE_INTEGER due = {};
        due.QuadPart = -(sleepNs / NS_PER_TIMER_TICK); // negative: relative to now
        if (SetWaitableTimer(frameTimer.handle, &due, 0, nullptr, nullptr, FALSE))
        {
            WaitForSingleObject(frameTimer.handle, INFINITE);
        }
    }
    while (MonotonicNs() < deadlineNs)
    {
        if (!SwitchToThread())
        {
            Sleep(0);
        }
    }
}

// Opens, then checks what was opened, so the file checked is the file read.
FILE *OpenRegularFileForReading(const char *fileName, const char **why)
{
    const int fd = _open(fileName, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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

// A program started without a console (as a GUI program is) may have no standard streams. The C runtime's
// next file opened could then take descriptor 0, 1 or 2, and the log lines would go into it: each missing
// one gets the null device.
void OpenClosedStandardDescriptors(void)
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        const intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2)
        {
            continue;
        }
        const int opened = _open("NUL", _O_RDWR | _O_BINARY | _O_NOINHERIT);
        if (opened >= 0 && opened != fd)
        {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

// Windows sends no hang-up or termination signal: a GUI program hears of the end of the session as a
// window message, which SDL turns into the same quit as the close button.
void CatchEndingSignals(void (*)(void)) {}

bool EndingSignalCaught(void)
{
    return false;
}

void ReleaseEndingSignals(void) {}

// Nothing waits on the display lock without ending signals.
void BeginDisplayWait(void) {}

void EndDisplayWait(void) {}
