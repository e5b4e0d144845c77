// bench_os_posix.cpp: process usage from getrusage.

#include "bench_os.h"

#include <sys/resource.h>

const char NULL_DEVICE[] = "/dev/null";

// Reads the process's own usage.
ProcessUsage ReadProcessUsage(void)
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t)
    { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return ProcessUsage{seconds(usage.ru_utime) + seconds(usage.ru_stime),
                        static_cast<double>(usage.ru_maxrss) / 1024.0};
}
