// bench_os.h: the little the benchmarks need from the operating system, one file for POSIX systems and one
// for Windows (chosen by CMake).

#ifndef KORVANDEL_BENCH_OS_H
#define KORVANDEL_BENCH_OS_H

// What the process has used so far.
struct ProcessUsage
{
    double cpuSeconds; // user plus system time
    double peakMiB;    // the most memory it has held at once (resident set; on Windows, the working set)
};

ProcessUsage ReadProcessUsage(void);

// The file name of the null device, for output nobody reads.
extern const char NULL_DEVICE[];

#endif // KORVANDEL_BENCH_OS_H
