// system.cpp: the desktop backend's system functions on Windows (see system.h).
//
// The clock is the performance counter. The frame wait sleeps on a waitable timer until just before the
// deadline, then yields until the counter reaches it: a timer (even a high-resolution one, and always under
// wine, whose timers tick in milliseconds) may wake a little late, and the deadline is what the frame
// schedule promises. Files are os/'s (os/windows/files.cpp).

#include "system.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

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
