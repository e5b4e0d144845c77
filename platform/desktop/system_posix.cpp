// system_posix.cpp: the desktop backend's system functions on POSIX systems (see system.h).

#include "system.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int64_t NS_PER_SECOND = 1000000000;

struct sigaction fileSizeAction = {}; // SIGXFSZ's disposition before IgnoreFileSizeSignal
bool fileSizeIgnored = false;
struct sigaction hangupAction = {}; // SIGHUP's disposition before CatchHangup
bool hangupCatching = false;
volatile sig_atomic_t hangupSeen = 0;

// Only notes the hang-up: the window closes on the frame loop's own thread.
void OnHangup(int)
{
    hangupSeen = 1;
}

} // namespace

// Reads CLOCK_MONOTONIC.
int64_t MonotonicNs(void)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * NS_PER_SECOND + now.tv_nsec;
}

// An absolute clock_nanosleep, begun again when a signal cuts it short.
void SleepUntil(int64_t deadlineNs)
{
    timespec deadline = {};
    deadline.tv_sec = (time_t)(deadlineNs / NS_PER_SECOND);
    deadline.tv_nsec = (long)(deadlineNs % NS_PER_SECOND);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

// Opens without blocking, then checks what was opened, so the file checked is the file read.
FILE *OpenRegularFileForReading(const char *fileName, const char **why)
{
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        struct stat link = {};
        const bool dangling = errno == ENOENT && lstat(fileName, &link) == 0 && S_ISLNK(link.st_mode);
        *why = dangling          ? "is a link to a file that does not exist"
               : errno == ENOENT ? "does not exist"
               : errno == EACCES ? "may not be read by this user"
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

// Each closed descriptor gets /dev/null; the lowest free descriptor is the closed one, as those below it
// are open by then.
void OpenClosedStandardDescriptors(void)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        {
            continue;
        }
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
        {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// SIGXFSZ's default ends the process; ignored, the write returns EFBIG.
void IgnoreFileSizeSignal(void)
{
    if (fileSizeIgnored)
    {
        return;
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    fileSizeIgnored = sigaction(SIGXFSZ, &ignore, &fileSizeAction) == 0;
}

// Puts back the disposition IgnoreFileSizeSignal found.
void RestoreFileSizeSignal(void)
{
    if (fileSizeIgnored)
    {
        sigaction(SIGXFSZ, &fileSizeAction, nullptr);
        fileSizeIgnored = false;
    }
}

// Installs the handler where SIGHUP still has its default action.
void CatchHangup(void)
{
    hangupSeen = 0;
    if (hangupCatching || sigaction(SIGHUP, nullptr, &hangupAction) != 0 ||
        hangupAction.sa_handler != SIG_DFL)
    {
        return;
    }
    struct sigaction note = {};
    note.sa_handler = OnHangup;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    hangupCatching = sigaction(SIGHUP, &note, nullptr) == 0;
}

// Whether the handler ran.
bool HangupCaught(void)
{
    return hangupSeen != 0;
}

// Puts back the disposition CatchHangup found.
void ReleaseHangup(void)
{
    if (hangupCatching)
    {
        sigaction(SIGHUP, &hangupAction, nullptr);
        hangupCatching = false;
    }
}
