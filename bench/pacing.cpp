// pacing.cpp: the game's own frame loop (src/main.cpp, entry renamed KorvandelMain) in a real window for a
// fixed number of frames, with a game always running and hazards in flight.
//
// The linker's --wrap puts the functions below between the game's objects and the layer's library:
//   EndDrawing            calls the layer's, then stamps the frame's end on CLOCK_MONOTONIC
//   WindowShouldClose     true once the frames asked for have ended
//   GetMousePosition      a scripted cursor: it stays put until a hazard comes near, then jumps to the
//                         point of a grid farthest from every hazard (it sees them as the game draws them)
//   IsMouseButtonPressed  always a click; the game only asks while waiting, so a game starts in the first
//                         frame and again at once after any game that ends
//   DrawCircle            calls the layer's, and notes where each red disc (a hazard) is
// The run happens in a fresh folder under /tmp holding copies of the assets, so hs.txt writes stay there.
// --record (built-in layer only) starts a GIF recording after the first frame, as Ctrl+F12 would; the
// game's shut-down finishes it, and the file's size per second of play is printed.

#include "raylib.h"

#include "bench_os.h"
#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef KORVANDEL_BENCH_RECORDING
#include "recording.h"
#endif

int KorvandelMain(int argc, char **argv);

extern "C"
{
    void __real_EndDrawing(void);
    bool __real_WindowShouldClose(void);
    Vector2 __real_GetMousePosition(void);
    bool __real_IsMouseButtonPressed(int button);
    void __real_DrawCircle(int centerX, int centerY, float radius, Color color);
    void __wrap_EndDrawing(void);
    bool __wrap_WindowShouldClose(void);
    Vector2 __wrap_GetMousePosition(void);
    bool __wrap_IsMouseButtonPressed(int button);
    void __wrap_DrawCircle(int centerX, int centerY, float radius, Color color);
}

static constexpr int DEFAULT_FRAMES = 2400;
static constexpr int MAX_DRAWN_HAZARDS = 256;    // more than the game's 200 slots
static constexpr float DANGER_DISTANCE = 100.0f; // the cursor jumps once a hazard's centre is this close
static constexpr float GRID_MIN = 100.0f;        // the cursor's grid keeps this far from the spawn edges
static constexpr float GRID_MAX = 700.0f;
static constexpr float GRID_STEP = 25.0f;
static constexpr Color HAZARD_COLOR = RED;

// One recorded hazard centre.
struct Point
{
    float x;
    float y;
};

// Everything the wrapped calls share during a run.
struct Run
{
    int framesWanted;
    std::vector<int64_t> frameEndNs; // reserved up front: nothing is allocated during the run
    ProcessUsage usageAtFirstFrame;
    ProcessUsage usageAtLastFrame;
    Point drawing[MAX_DRAWN_HAZARDS]; // hazards drawn so far in the frame in progress
    int drawingCount;
    Point drawn[MAX_DRAWN_HAZARDS]; // hazards of the last finished frame
    int drawnCount;
    int64_t hazardFramesSum; // hazards in flight, summed over frames
    int hazardsMax;
    Vector2 cursor;
    int cursorJumps;
    int gamesStarted;
    bool record; // --record: a GIF recording runs from the first frame's end to the shut-down
    int64_t recordStartNs;
};

static Run run = {};

// Ends the frame in the layer, then records when it ended and the hazards it showed.
void __wrap_EndDrawing(void)
{
    __real_EndDrawing();
    run.frameEndNs.push_back(MonotonicNs());
    if (run.frameEndNs.size() == 1)
    {
        run.usageAtFirstFrame = ReadProcessUsage();
#ifdef KORVANDEL_BENCH_RECORDING
        if (run.record)
        {
            run.recordStartNs = MonotonicNs();
            ToggleRecording(run.recordStartNs);
        }
#endif
    }
    run.usageAtLastFrame = ReadProcessUsage(); // cheap next to a frame; shut-down stays out of it
    memcpy(run.drawn, run.drawing, sizeof(Point) * static_cast<size_t>(run.drawingCount));
    run.drawnCount = run.drawingCount;
    run.hazardFramesSum += run.drawingCount;
    run.hazardsMax = std::max(run.hazardsMax, run.drawingCount);
    run.drawingCount = 0;
}

// The layer's answer, or true once every frame asked for has ended.
bool __wrap_WindowShouldClose(void)
{
    bool closing = __real_WindowShouldClose();
    return closing || static_cast<int>(run.frameEndNs.size()) >= run.framesWanted;
}

// The squared distance from (x, y) to the nearest hazard of the last frame, or a huge one with none.
static float NearestHazardSquared(float x, float y)
{
    float nearest = 1e30f;
    for (int i = 0; i < run.drawnCount; ++i)
    {
        float dx = run.drawn[i].x - x;
        float dy = run.drawn[i].y - y;
        nearest = std::min(nearest, dx * dx + dy * dy);
    }
    return nearest;
}

// The scripted cursor: where it was, unless a hazard is near; then the grid point farthest from all.
Vector2 __wrap_GetMousePosition(void)
{
    (void)__real_GetMousePosition(); // keeps the layer's own work in the frame
    if (NearestHazardSquared(run.cursor.x, run.cursor.y) < DANGER_DISTANCE * DANGER_DISTANCE)
    {
        float best = -1.0f;
        for (float y = GRID_MIN; y <= GRID_MAX; y += GRID_STEP)
        {
            for (float x = GRID_MIN; x <= GRID_MAX; x += GRID_STEP)
            {
                float nearest = NearestHazardSquared(x, y);
                if (nearest > best)
                {
                    best = nearest;
                    run.cursor = Vector2{x, y};
                }
            }
        }
        run.cursorJumps++;
    }
    return run.cursor;
}

// A click whenever the game asks, which it does only while no game runs.
bool __wrap_IsMouseButtonPressed(int button)
{
    (void)__real_IsMouseButtonPressed(button);
    run.gamesStarted++;
    return true;
}

// Draws the disc in the layer, noting the centre of each hazard.
void __wrap_DrawCircle(int centerX, int centerY, float radius, Color color)
{
    __real_DrawCircle(centerX, centerY, radius, color);
    bool hazard = color.r == HAZARD_COLOR.r && color.g == HAZARD_COLOR.g && color.b == HAZARD_COLOR.b;
    if (hazard && run.drawingCount < MAX_DRAWN_HAZARDS)
    {
        run.drawing[run.drawingCount++] = Point{static_cast<float>(centerX), static_cast<float>(centerY)};
    }
}

// The value at fraction q (0 to 1) of the sorted values, by nearest rank.
static double Percentile(const std::vector<double> &sorted, double q)
{
    size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.5);
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

// Prints the run's figures.
static void Report(void)
{
    const std::vector<int64_t> &ends = run.frameEndNs;
    const size_t frames = ends.size();
    if (frames < 2)
    {
        printf("pacing: only %zu frames ended, no figures\n", frames);
        return;
    }
    std::vector<double> intervalsMs;
    intervalsMs.reserve(frames - 1);
    for (size_t i = 1; i < frames; ++i)
    {
        intervalsMs.push_back(1e-6 * static_cast<double>(ends[i] - ends[i - 1]));
    }
    std::sort(intervalsMs.begin(), intervalsMs.end());
    const double spanSeconds = 1e-9 * static_cast<double>(ends.back() - ends.front());
    const double cpuMs = 1e3 * (run.usageAtLastFrame.cpuSeconds - run.usageAtFirstFrame.cpuSeconds);
    const double intervals = static_cast<double>(frames - 1);

    printf("pacing: %zu frames of the game's frame loop, target 240 fps%s\n", frames,
           run.record ? ", recording a GIF" : "");
    printf("  achieved fps          %.2f\n", intervals / spanSeconds);
    printf("  frame interval (ms)   p50 %.3f   p99 %.3f   max %.3f\n", Percentile(intervalsMs, 0.50),
           Percentile(intervalsMs, 0.99), intervalsMs.back());
    printf("  cpu per frame (ms)    %.3f   (user+sys of the whole process, %.1f%% of a core)\n",
           cpuMs / intervals, 100.0 * cpuMs / 1e3 / spanSeconds);
    printf("  peak memory (MiB)     %.1f   (peak resident set)\n", run.usageAtLastFrame.peakMiB);
    printf("  hazards in flight     mean %.1f   max %d\n",
           static_cast<double>(run.hazardFramesSum) / static_cast<double>(frames), run.hazardsMax);
    printf("  games started         %d   (cursor jumps %d)\n", run.gamesStarted, run.cursorJumps);
    if (run.record)
    {
        // The recording ran from the first frame's end to the shut-down, about as long as the frames.
        std::error_code error;
        const double size = static_cast<double>(std::filesystem::file_size("screenrec000.gif", error));
        const double recordedSeconds = 1e-9 * static_cast<double>(ends.back() - run.recordStartNs);
        if (!error && recordedSeconds > 0.0)
        {
            printf("  recording (KiB/s)     %.1f   (screenrec000.gif, %.1f KiB for %.2f s of play)\n",
                   size / 1024.0 / recordedSeconds, size / 1024.0, recordedSeconds);
        }
        else
        {
            printf("  recording             no screenrec000.gif was written\n");
        }
    }
    fflush(stdout);
}

// Prints how to call the benchmark.
static void Usage(void)
{
    fprintf(stderr,
            "usage: pacing [--frames N] [--assets DIR] [--record] [--verbose]\n"
            "  runs the game's frame loop for N frames (default %d) in a window on $DISPLAY;\n"
            "  --record records it as a GIF meanwhile (built-in layer only)\n",
            DEFAULT_FRAMES);
}

int main(int argc, char **argv)
{
    run.framesWanted = DEFAULT_FRAMES;
    run.cursor = Vector2{400.0f, 400.0f};
    std::string assets = KORVANDEL_BENCH_ASSETS_DIR;
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
        {
            run.framesWanted = atoi(argv[++i]);
        }
        else if (arg == "--assets" && i + 1 < argc)
        {
            assets = argv[++i];
        }
        else if (arg == "--verbose")
        {
            verbose = true;
        }
#ifdef KORVANDEL_BENCH_RECORDING
        else if (arg == "--record")
        {
            run.record = true;
        }
#endif
        else
        {
            Usage();
            return 2;
        }
    }
    if (run.framesWanted < 2)
    {
        Usage();
        return 2;
    }

    std::string dir;
    std::error_code error;
    if (!MakeWorkFolder("pacing", assets, &dir) || (std::filesystem::current_path(dir, error), error))
    {
        return 1;
    }
    run.frameEndNs.reserve(static_cast<size_t>(run.framesWanted) + 1);

    // The game's log lines would only blur the figures; --verbose keeps them.
    fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO);
    if (!verbose && freopen(NULL_DEVICE, "w", stdout) == nullptr)
    {
        return 1;
    }
    int status = KorvandelMain(0, nullptr);
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);

    Report();
    RemoveWorkFolder(dir);
    if (status != 0)
    {
        fprintf(stderr, "pacing: the game ended with status %d\n", status);
    }
    return status;
}
