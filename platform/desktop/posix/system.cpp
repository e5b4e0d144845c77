// system.cpp: the desktop backend's system functions on POSIX systems (see system.h).

#include "system.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace
{

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int ENDING_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];
// How long the frame loop has to close the window itself after a request to end, before the process ends
// without it: well within the 2 s a session manager or a user at the terminal waits for.
constexpr int64_t GRACE_NS = NS_PER_SECOND * 3 / 2;

// What a request to end set going: the handler notes it and wakes the watch, which ends the process if the
// window is still open after the grace time. The POSIX system's own part of the desktop's state.
struct EndingSignals
{
    bool catching;
    struct sigaction previous[ENDING_COUNT]; // each signal's disposition before CatchEndingSignals
    bool caught[ENDING_COUNT];               // the handler was installed for it
    volatile sig_atomic_t seen;              // the handler ran
    sem_t wake;                              // posted by the handler, and to stop the watch
    pthread_t watch;
    bool watching;
    std::atomic<bool> stopping;
    void (*beforeForcedExit)(void);
    // Held by the frame loop's thread except while it waits on the display; the watch takes it to end the
    // process, so that never happens inside the game's own code.
    pthread_mutex_t displayLock = PTHREAD_MUTEX_INITIALIZER;
    bool waitingOnDisplay; // the frame loop's thread has let go of the lock; only it touches this
};

EndingSignals ending = {};

// Only notes the request and wakes the watch (sem_post may be called in a handler): the window closes on
// the frame loop's own thread.
void OnEndingSignal(int)
{
    if (ending.seen == 0)
    {
        ending.seen = 1;
        sem_post(&ending.wake);
    }
}

// The watch's thread: waits for a request to end, gives the frame loop the grace time to close the window,
// then ends the process itself once the frame loop waits on the display.
void *WatchForEnding(void *)
{
    while (sem_wait(&ending.wake) != 0)
    {
    }
    if (ending.stopping)
    {
        return nullptr;
    }
    timespec deadline = {};
    clock_gettime(CLOCK_REALTIME, &deadline); // sem_timedwait's clock
    const int64_t at = (int64_t)deadline.tv_sec * NS_PER_SECOND + deadline.tv_nsec + GRACE_NS;
    deadline.tv_sec = (time_t)(at / NS_PER_SECOND);
    deadline.tv_nsec = (long)(at % NS_PER_SECOND);
    while (sem_timedwait(&ending.wake, &deadline) != 0 && errno == EINTR)
    {
    }
    pthread_mutex_lock(&ending.displayLock);
    if (ending.stopping)
    {
        pthread_mutex_unlock(&ending.displayLock);
        return nullptr;
    }
    if (ending.beforeForcedExit != nullptr)
    {
        ending.beforeForcedExit();
    }
    _exit(0);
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

// Installs the handler where each signal still has its default action, and starts the watch.
void CatchEndingSignals(void (*beforeForcedExit)(void))
{
    if (ending.catching)
    {
        return;
    }
    ending.seen = 0;
    ending.stopping = false;
    ending.beforeForcedExit = beforeForcedExit;
    if (sem_init(&ending.wake, 0, 0) != 0)
    {
        return;
    }
    ending.catching = true;
    pthread_mutex_lock(&ending.displayLock);
    // The watch hears of no signal itself: they all go to the threads that may be cut short.
    sigset_t all;
    sigset_t mask;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &mask);
    ending.watching = pthread_create(&ending.watch, nullptr, WatchForEnding, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    struct sigaction note = {};
    note.sa_handler = OnEndingSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (int i = 0; i < ENDING_COUNT; ++i)
    {
        ending.caught[i] = sigaction(ENDING_SIGNALS[i], nullptr, &ending.previous[i]) == 0 &&
                           ending.previous[i].sa_handler == SIG_DFL &&
                           sigaction(ENDING_SIGNALS[i], &note, nullptr) == 0;
    }
}

// Whether the handler ran.
bool EndingSignalCaught(void)
{
    return ending.seen != 0;
}

// Puts back the dispositions CatchEndingSignals found, stops the watch and lets go of the display lock.
void ReleaseEndingSignals(void)
{
    if (!ending.catching)
    {
        return;
    }
    for (int i = 0; i < ENDING_COUNT; ++i)
    {
        if (ending.caught[i])
        {
            sigaction(ENDING_SIGNALS[i], &ending.previous[i], nullptr);
        }
    }
    ending.stopping = true;
    sem_post(&ending.wake);
    pthread_mutex_unlock(&ending.displayLock); // the watch may be waiting for it
    if (ending.watching)
    {
        pthread_join(ending.watch, nullptr);
    }
    sem_destroy(&ending.wake);
    ending.catching = false;
    ending.watching = false;
}

// The watch may end the process from here on.
void BeginDisplayWait(void)
{
    if (ending.catching && !ending.waitingOnDisplay)
    {
        ending.waitingOnDisplay = true;
        pthread_mutex_unlock(&ending.displayLock);
    }
}

// Not from here on.
void EndDisplayWait(void)
{
    if (ending.catching && ending.waitingOnDisplay)
    {
        pthread_mutex_lock(&ending.displayLock);
        ending.waitingOnDisplay = false;
    }
}
