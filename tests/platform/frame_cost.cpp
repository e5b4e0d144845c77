// frame_cost.cpp: runs a game-like scene through the layer in a real window and prints what a frame costs.
//
// The scene matches the game's busiest picture: a green background, 20 moving hazards, the player disc
// and three lines of text at size 20. Run it under Xvfb (xvfb-run) to compare renderer choices.
// Usage: platform_frame_cost [frames] [fps]

#include "raylib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace
{

// Seconds on CLOCK_MONOTONIC.
double Now(void)
{
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// User plus system CPU seconds of this process.
double CpuSeconds(void)
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The q-quantile of sorted values.
double Quantile(const std::vector<double> &sorted, double q)
{
    return sorted[(size_t)(q * (double)(sorted.size() - 1))];
}

} // namespace

// Runs the scene and prints fps, frame intervals and CPU per frame.
int main(int argc, char **argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 2400;
    const int fps = argc > 2 ? atoi(argv[2]) : 240;
    InitWindow(800, 800, "Korvandel vIvazod - frame cost");
    SetTargetFPS(fps);
    std::vector<double> intervals;
    intervals.reserve((size_t)frames);
    char text[64];
    // Warm up so start-up work does not count.
    for (int i = 0; i < 60; ++i)
    {
        BeginDrawing();
        ClearBackground(Color{0, 240, 0, 255});
        EndDrawing();
    }
    const double cpuStart = CpuSeconds();
    const double start = Now();
    double last = start;
    for (int frame = 0; frame < frames && !WindowShouldClose(); ++frame)
    {
        BeginDrawing();
        ClearBackground(Color{0, 240, 0, 255});
        for (int h = 0; h < 20; ++h)
        {
            const double t = frame * 0.004 + h * 0.7;
            DrawCircle(400 + (int)(330 * std::sin(t * 0.9 + h)), 400 + (int)(330 * std::cos(t * 1.3 + h * 2)),
                       10.0f + (float)(h % 5) * 6.0f, RED);
        }
        DrawCircle(400 + (int)(100 * std::sin(frame * 0.01)), 420, 20.0f, DARKBLUE);
        snprintf(text, sizeof text, "%d", frame / 24);
        DrawText(text, 10, 10, 20, DARKGRAY);
        DrawText("High Score: 1234", 800 - MeasureText("High Score: 1234", 20) - 10, 10, 20, DARKGRAY);
        DrawText("Click to start the game", 400 - MeasureText("Click to start the game", 20) / 2, 400, 20,
                 DARKGRAY);
        EndDrawing();
        const double now = Now();
        intervals.push_back(now - last);
        last = now;
    }
    const double elapsed = Now() - start;
    const double cpu = CpuSeconds() - cpuStart;
    CloseWindow();
    if (intervals.empty())
    {
        return 1;
    }
    std::sort(intervals.begin(), intervals.end());
    const double n = (double)intervals.size();
    printf("frames %zu, target %d fps\n", intervals.size(), fps);
    printf("achieved fps %.2f\n", n / elapsed);
    printf("interval ms: p50 %.3f, p99 %.3f, max %.3f\n", Quantile(intervals, 0.5) * 1e3,
           Quantile(intervals, 0.99) * 1e3, intervals.back() * 1e3);
    printf("cpu per frame %.3f ms (%.1f%% of a core)\n", cpu / n * 1e3, cpu / elapsed * 100.0);
    return 0;
}
