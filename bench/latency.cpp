// latency.cpp: how long a pointer move takes to reach the picture, for the game and for other programs.
//
// Each program is started in a fresh folder holding copies of the game's assets, on the X display in
// $DISPLAY, and its 800x800 window is found among the root window's children. The pointer then jumps with
// XTest between two points of that window, at a random moment against the program's frame clock, and
// the clock runs from the jump until the window shows the dark blue disc at the new point: XDamage says
// which part of the window was drawn, and the pixel at the point is read back whenever that part covers
// it. A jump the picture does not follow within a quarter of a second is a miss.
//
// By default it measures the game beside it and the reference loop (latency_reference: sleep, read events,
// draw a full frame); --compare adds any other program that draws the game's disc at the cursor, for
// instance the game built on real raylib. The programs take turns over five rounds, so a machine busy with
// other work weighs on each alike. It prints figures and judges none of them.

#include "bench_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static constexpr int DEFAULT_JUMPS = 300;
static constexpr int ROUNDS = 5; // turns each program takes, its window opened afresh for each
static constexpr int WINDOW_SIZE = 800;
static constexpr int POINT_A_X = 200; // the two points the pointer jumps between, clear of the texts
static constexpr int POINT_B_X = 600;
static constexpr int POINT_Y = 250;
static constexpr int64_t MS = 1000000;
static constexpr int64_t WINDOW_TIMEOUT_NS = 10000 * MS; // to open the window and show the disc
static constexpr int64_t MISS_NS = 250 * MS;             // a jump not shown by then is a miss
static constexpr int64_t EXIT_TIMEOUT_NS = 3000 * MS;    // for the program to quit before SIGKILL
// The pause before each jump is drawn from [min, min + span). The span is exactly 6 frames at 240 fps, so
// the jump is as likely to land at any phase of the program's frame.
static constexpr int64_t SETTLE_MIN_NS = 10 * MS;
static constexpr int64_t SETTLE_SPAN_NS = 25 * MS;

// A program to measure.
struct Subject
{
    std::string label;
    std::string path;
};

// What one program's jumps gave.
struct Measurement
{
    std::vector<double> latenciesMs; // jumps the picture followed
    int misses;
};

// The program's window and what reading it takes.
struct Target
{
    Display *display;
    Window window;
    int damageEvent; // XDamageNotify's event type
    Damage damage;
    bool exited; // the program ended (and was reaped) before its window was found
    int exitStatus;
};

static bool xErrorSeen = false;

// Notes an X error (the window may be gone with its program) instead of ending the benchmark.
static int NoteXError(Display *, XErrorEvent *)
{
    xErrorSeen = true;
    return 0;
}

// Whether the window's pixel at (x, y) is the player's dark blue disc, not the green field.
static bool ShowsDisc(Display *display, Window window, int x, int y)
{
    XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Scale each channel by its mask, so any TrueColor depth reads the same.
    auto channel = [pixel](unsigned long mask)
    {
        if (mask == 0)
        {
            return 0.0;
        }
        const unsigned long low = mask & ~(mask - 1);
        return (double)((pixel & mask) / low) / (double)(mask / low);
    };
    const double red = channel(image->red_mask);
    const double green = channel(image->green_mask);
    const double blue = channel(image->blue_mask);
    XDestroyImage(image);
    return blue > 0.5 && green < 0.5 && red < 0.25; // DARKBLUE is (0, 82, 172), the field (0, 240, 0)
}

// Where the window's point (x, y) is on the root window now (a program may move its window after
// showing it).
static void WindowToRoot(const Target &target, int x, int y, int *rootX, int *rootY)
{
    Window child = 0;
    XTranslateCoordinates(target.display, target.window, DefaultRootWindow(target.display), x, y, rootX,
                          rootY, &child);
}

// Moves the pointer to (rootX, rootY) of the root window, at once.
static void MovePointerOnRoot(Display *display, int rootX, int rootY)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
    XFlush(display);
}

// Moves the pointer to (x, y) of the window.
static void MovePointer(const Target &target, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    WindowToRoot(target, x, y, &rootX, &rootY);
    MovePointerOnRoot(target.display, rootX, rootY);
}

// The root window's children now.
static std::vector<Window> TopLevelWindows(Display *display)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

// A viewable 800x800 child of the root that was not in `before`, or 0.
static Window FindNewWindow(Display *display, const std::vector<Window> &before)
{
    for (Window window : TopLevelWindows(display))
    {
        if (std::find(before.begin(), before.end(), window) != before.end())
        {
            continue;
        }
        XWindowAttributes attributes = {};
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.width == WINDOW_SIZE && attributes.height == WINDOW_SIZE)
        {
            return window;
        }
    }
    return 0;
}

// Waits up to `timeoutNs` for X events; true if some are queued.
static bool WaitForXEvents(Display *display, int64_t timeoutNs)
{
    if (XPending(display) > 0)
    {
        return true;
    }
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    const int timeoutMs = (int)std::max<int64_t>(0, (timeoutNs + MS - 1) / MS);
    return poll(&fd, 1, timeoutMs) > 0 && XPending(display) > 0;
}

// Reads every queued event; true if a damage report covered the window's point (x, y).
static bool DamageCovers(const Target &target, int x, int y)
{
    bool covers = false;
    while (XPending(target.display) > 0)
    {
        XEvent event;
        XNextEvent(target.display, &event);
        if (event.type != target.damageEvent)
        {
            continue;
        }
        const XRectangle &area = reinterpret_cast<XDamageNotifyEvent *>(&event)->area;
        covers =
            covers || (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height);
    }
    return covers;
}

// Times one jump of the pointer to (x, y); a negative result is a miss.
static double TimeJump(const Target &target, int x, int y)
{
    XSync(target.display, False);
    DamageCovers(target, x, y); // what was drawn before the jump does not count
    int rootX = 0;
    int rootY = 0;
    WindowToRoot(target, x, y, &rootX, &rootY);
    const int64_t startNs = MonotonicNs();
    MovePointerOnRoot(target.display, rootX, rootY);
    const int64_t giveUpNs = startNs + MISS_NS;
    for (int64_t now = startNs; now < giveUpNs; now = MonotonicNs())
    {
        if (WaitForXEvents(target.display, giveUpNs - now) && DamageCovers(target, x, y) &&
            ShowsDisc(target.display, target.window, x, y))
        {
            return (double)(MonotonicNs() - startNs) / (double)MS;
        }
    }
    return -1.0;
}

// The whole of a small text file, "" if unreadable.
static std::string ReadWholeFile(const std::string &path)
{
    std::string text;
    FILE *file = fopen(path.c_str(), "r");
    if (file != nullptr)
    {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        {
            text.append(buffer, got);
        }
        fclose(file);
    }
    return text;
}

// Starts `path` in `folder`, its output going to `logPath`; its process id, or -1.
static pid_t StartProgram(const std::string &path, const std::string &folder, const std::string &logPath)
{
    const pid_t child = fork();
    if (child != 0)
    {
        return child;
    }
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(folder.c_str()) != 0 || log < 0)
    {
        _exit(126);
    }
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    close(log);
    execl(path.c_str(), path.c_str(), (char *)nullptr);
    _exit(127);
}

// Asks the program to quit (SDL turns SIGTERM into a quit request), killing it if it does not.
static void StopProgram(pid_t child)
{
    kill(child, SIGTERM);
    const int64_t giveUpNs = MonotonicNs() + EXIT_TIMEOUT_NS;
    while (waitpid(child, nullptr, WNOHANG) == 0)
    {
        if (MonotonicNs() > giveUpNs)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return;
        }
        usleep(10000);
    }
}

// Waits for the program's window and for its disc to follow the pointer to point A; false on timeout.
static bool ConnectToWindow(Display *display, pid_t child, const std::vector<Window> &before, Target *target)
{
    const int64_t giveUpNs = MonotonicNs() + WINDOW_TIMEOUT_NS;
    while (target->window == 0)
    {
        if (MonotonicNs() > giveUpNs)
        {
            return false;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != 0)
        {
            target->exited = true;
            target->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        usleep(10000);
        target->window = FindNewWindow(display, before);
    }
    target->damage = XDamageCreate(display, target->window, XDamageReportRawRectangles);
    // Lead the pointer from B to A until the disc leaves B for A: the program is up and following it.
    while (MonotonicNs() < giveUpNs)
    {
        MovePointer(*target, POINT_B_X, POINT_Y);
        usleep(50000);
        MovePointer(*target, POINT_A_X, POINT_Y);
        usleep(50000);
        if (ShowsDisc(display, target->window, POINT_A_X, POINT_Y) &&
            !ShowsDisc(display, target->window, POINT_B_X, POINT_Y))
        {
            return !xErrorSeen;
        }
    }
    return false;
}

// Runs one program and times `jumps` jumps in its window, adding them to `result`; false (with a message)
// if it could not be measured.
static bool Measure(Display *display, const Subject &subject, const std::string &assets, int jumps,
                    std::mt19937_64 *random, Measurement *result)
{
    std::string folder;
    if (!MakeWorkFolder("latency", assets, &folder))
    {
        return false;
    }
    const std::string logPath = folder + "/output.log";
    const std::vector<Window> before = TopLevelWindows(display);
    const pid_t child = StartProgram(subject.path, folder, logPath);
    if (child < 0)
    {
        fprintf(stderr, "latency: fork: %s\n", strerror(errno));
        RemoveWorkFolder(folder);
        return false;
    }
    Target target = {display, 0, 0, 0, false, 0};
    int damageError = 0;
    XDamageQueryExtension(display, &target.damageEvent, &damageError);
    target.damageEvent += XDamageNotify;
    xErrorSeen = false;
    bool measured = ConnectToWindow(display, child, before, &target);
    if (!measured)
    {
        if (target.exited)
        {
            fprintf(stderr, "latency: %s ended with status %d before its window followed the pointer",
                    subject.label.c_str(), target.exitStatus);
        }
        else
        {
            fprintf(stderr, "latency: %s showed no window following the pointer", subject.label.c_str());
        }
        const std::string output = ReadWholeFile(logPath);
        fprintf(stderr, "; its output:%s\n%s", output.empty() ? " none" : "", output.c_str());
    }
    std::uniform_int_distribution<int64_t> settle(SETTLE_MIN_NS, SETTLE_MIN_NS + SETTLE_SPAN_NS - 1);
    for (int jump = 0; measured && jump < jumps && !xErrorSeen; ++jump)
    {
        const int64_t pauseNs = settle(*random);
        usleep((useconds_t)(pauseNs / 1000));
        const double latencyMs = TimeJump(target, jump % 2 == 0 ? POINT_B_X : POINT_A_X, POINT_Y);
        if (latencyMs < 0)
        {
            result->misses++;
        }
        else
        {
            result->latenciesMs.push_back(latencyMs);
        }
    }
    if (xErrorSeen)
    {
        fprintf(stderr, "latency: %s: its window went away during the run\n", subject.label.c_str());
        measured = false;
    }
    if (target.damage != 0 && !xErrorSeen)
    {
        XDamageDestroy(display, target.damage);
    }
    XSync(display, False);
    if (!target.exited)
    {
        StopProgram(child);
    }
    RemoveWorkFolder(folder);
    return measured;
}

// The value at fraction `p` of the sorted samples (nearest rank).
static double Percentile(const std::vector<double> &sorted, double p)
{
    const size_t rank = (size_t)std::ceil(p * (double)sorted.size());
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// The mean of the samples, 0 for none.
static double Mean(const std::vector<double> &samples)
{
    double sum = 0;
    for (double sample : samples)
    {
        sum += sample;
    }
    return samples.empty() ? 0 : sum / (double)samples.size();
}

// Prints one program's row of figures.
static void PrintRow(const Subject &subject, Measurement measurement, double referenceMean)
{
    std::vector<double> &sorted = measurement.latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    const double mean = Mean(sorted);
    if (sorted.empty())
    {
        printf("%-28s %6d %8s %8s %8s %8s %8s %7d\n", subject.label.c_str(), 0, "-", "-", "-", "-", "-",
               measurement.misses);
        return;
    }
    printf("%-28s %6zu %8.3f %8.3f %8.3f %8.3f %8.3f %7d", subject.label.c_str(), sorted.size(), mean,
           Percentile(sorted, 0.5), Percentile(sorted, 0.9), Percentile(sorted, 0.99), sorted.back(),
           measurement.misses);
    if (referenceMean > 0)
    {
        printf("   %.2fx", mean / referenceMean);
    }
    printf("\n");
}

// Prints how to call it.
static void Usage(void)
{
    fprintf(stderr,
            "usage: latency [--jumps N] [--game PATH] [--reference PATH] [--compare [LABEL=]PATH]...\n"
            "  needs $DISPLAY; measures the game and the reference loop, then each --compare\n");
}

// Measures every program in turn and prints their figures side by side; 1 if one could not be measured.
int main(int argc, char **argv)
{
    int jumps = DEFAULT_JUMPS;
    std::vector<Subject> subjects = {{"game (built-in layer)", KORVANDEL_BENCH_GAME},
                                     {"reference SDL loop", KORVANDEL_BENCH_REFERENCE}};
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--jumps" && hasValue)
        {
            jumps = atoi(argv[++i]);
        }
        else if (arg == "--game" && hasValue)
        {
            subjects[0].path = argv[++i];
        }
        else if (arg == "--reference" && hasValue)
        {
            subjects[1].path = argv[++i];
        }
        else if (arg == "--compare" && hasValue)
        {
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            subjects.push_back(equals == std::string::npos
                                   ? Subject{value.substr(value.rfind('/') + 1), value}
                                   : Subject{value.substr(0, equals), value.substr(equals + 1)});
        }
        else
        {
            Usage();
            return 2;
        }
    }
    if (jumps <= 0)
    {
        Usage();
        return 2;
    }

    for (Subject &subject : subjects)
    {
        // Each program starts in a folder of its own, so a relative path would no longer lead to it.
        char *absolute = realpath(subject.path.c_str(), nullptr);
        if (absolute != nullptr)
        {
            subject.path = absolute;
            free(absolute);
        }
    }

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        fprintf(stderr, "latency: cannot open the X display (is $DISPLAY set?)\n");
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor) ||
        !XDamageQueryExtension(display, &event, &error))
    {
        fprintf(stderr, "latency: the X server lacks XTest or XDamage\n");
        XCloseDisplay(display);
        return 1;
    }
    XSetErrorHandler(NoteXError);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC); // the programs measured get no share of it

    const uint64_t seed = (uint64_t)MonotonicNs();
    std::mt19937_64 random(seed);
    std::vector<Measurement> measurements(subjects.size(), Measurement{{}, 0});
    std::vector<bool> failed(subjects.size(), false);
    for (const Subject &subject : subjects)
    {
        printf("-- %s: %s\n", subject.label.c_str(), subject.path.c_str());
    }
    fflush(stdout);
    // The programs take turns, a share of the jumps each, so whatever else loads the machine meanwhile
    // falls on all of them alike.
    const int rounds = std::min(jumps, ROUNDS);
    for (int round = 0; round < rounds; ++round)
    {
        const int share = jumps * (round + 1) / rounds - jumps * round / rounds;
        for (size_t i = 0; i < subjects.size(); ++i)
        {
            if (!failed[i])
            {
                failed[i] = !Measure(display, subjects[i], KORVANDEL_BENCH_ASSETS_DIR, share, &random,
                                     &measurements[i]);
            }
        }
    }
    XCloseDisplay(display);

    printf("pointer jump to disc shown, %d jumps each (a miss: not shown within %lld ms), in ms\n", jumps,
           (long long)(MISS_NS / MS));
    printf("%-28s %6s %8s %8s %8s %8s %8s %7s   mean vs reference\n", "program", "shown", "mean", "p50",
           "p90", "p99", "max", "misses");
    const double referenceMean = Mean(measurements[1].latenciesMs);
    for (size_t i = 0; i < subjects.size(); ++i)
    {
        PrintRow(subjects[i], measurements[i], referenceMean);
    }
    return std::find(failed.begin(), failed.end(), true) != failed.end() ? 1 : 0;
}
