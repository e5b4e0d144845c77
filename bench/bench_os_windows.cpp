// bench_os_windows.cpp: process usage from GetProcessTimes and the peak working set.

#include "bench_os.h"

#include <windows.h>

#include <psapi.h>

const char NULL_DEVICE[] = "NUL";

// A FILETIME span (100 ns units) in seconds.
static double Seconds(const FILETIME &time)
{
    ULARGE_INTEGER ticks = {};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return 1e-7 * static_cast<double>(ticks.QuadPart);
}

// Reads the process's own usage.
ProcessUsage ReadProcessUsage(void)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return ProcessUsage{Seconds(kernel) + Seconds(user),
                        static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0)};
}
