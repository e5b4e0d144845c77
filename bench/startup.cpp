// startup.cpp: time from process start to the first presented frame, and peak memory, over several runs.
//
// Each run forks and execs startup_game (the game with its first EndDrawing reporting and exiting) in a
// fresh folder holding copies of goodmusic.mp3 and hs.txt, so the start-up loads the music as a player's
// would. The clock starts just before fork; the game sends back the CLOCK_MONOTONIC time its first frame
// was shown. Peak memory is the child's ru_maxrss from wait4.

#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static constexpr int DEFAULT_RUNS = 10;
static constexpr int FIRST_FRAME_TIMEOUT_MS = 10000;

// One run's figures.
struct StartupRun
{
    double firstFrameMs;
    double peakMiB;
};

// Starts the game once in `folder` and waits for its first frame; false (with a message) if none came.
static bool RunOnce(const std::string &game, const std::string &folder, bool verbose, StartupRun *result)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        fprintf(stderr, "startup: pipe: %s\n", strerror(errno));
        return false;
    }
    setenv("KORVANDEL_STARTUP_FD", std::to_string(fds[1]).c_str(), 1); // inherited by the child
    const int64_t startNs = MonotonicNs();
    pid_t child = fork();
    if (child < 0)
    {
        fprintf(stderr, "startup: fork: %s\n", strerror(errno));
        return false;
    }
    if (child == 0)
    {
        fcntl(fds[1], F_SETFD, 0); // the write end survives exec
        if (chdir(folder.c_str()) != 0)
        {
            _exit(126);
        }
        if (!verbose)
        {
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
        }
        execl(game.c_str(), game.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);

    int64_t frameNs = 0;
    pollfd waitFor = {fds[0], POLLIN, 0};
    bool got = poll(&waitFor, 1, FIRST_FRAME_TIMEOUT_MS) == 1 &&
               read(fds[0], &frameNs, sizeof frameNs) == static_cast<ssize_t>(sizeof frameNs);
    close(fds[0]);
    if (!got)
    {
        kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    if (!got)
    {
        fprintf(stderr, "startup: no first frame from %s (wait status 0x%x)\n", game.c_str(), status);
        return false;
    }
    result->firstFrameMs = 1e-6 * static_cast<double>(frameNs - startNs);
    result->peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return true;
}

// The median of the values (they get sorted).
static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Prints how to call the benchmark.
static void Usage(void)
{
    fprintf(stderr,
            "usage: startup [--runs N] [--game PATH] [--assets DIR] [--verbose]\n"
            "  starts the game N times (default %d) in a window on $DISPLAY, to its first frame\n",
            DEFAULT_RUNS);
}

int main(int argc, char **argv)
{
    int runs = DEFAULT_RUNS;
    std::string game = KORVANDEL_BENCH_STARTUP_GAME;
    std::string assets = KORVANDEL_BENCH_ASSETS_DIR;
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
        {
            runs = atoi(argv[++i]);
        }
        else if (arg == "--game" && i + 1 < argc)
        {
            game = argv[++i];
        }
        else if (arg == "--assets" && i + 1 < argc)
        {
            assets = argv[++i];
        }
        else if (arg == "--verbose")
        {
            verbose = true;
        }
        else
        {
            Usage();
            return 2;
        }
    }
    if (runs < 1)
    {
        Usage();
        return 2;
    }

    std::string dir;
    if (!MakeWorkFolder("startup", assets, &dir))
    {
        return 1;
    }

    std::vector<double> times;
    std::vector<double> peaks;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i)
    {
        StartupRun result = {};
        ok = RunOnce(game, dir, verbose, &result);
        if (ok)
        {
            times.push_back(result.firstFrameMs);
            peaks.push_back(result.peakMiB);
        }
    }
    RemoveWorkFolder(dir);
    if (!ok)
    {
        return 1;
    }

    printf("startup: %d runs, process start to the first presented frame (goodmusic.mp3 loaded)\n", runs);
    printf("  first frame (ms)      min %.1f   median %.1f   max %.1f\n",
           *std::min_element(times.begin(), times.end()), Median(times),
           *std::max_element(times.begin(), times.end()));
    printf("  peak memory (MiB)     min %.1f   median %.1f   max %.1f   (ru_maxrss)\n",
           *std::min_element(peaks.begin(), peaks.end()), Median(peaks),
           *std::max_element(peaks.begin(), peaks.end()));
    return 0;
}
