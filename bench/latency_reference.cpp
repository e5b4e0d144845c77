// latency_reference.cpp: the smallest honest SDL loop the latency benchmark compares the game against.
//
// At 240 frames per second on absolute deadlines it sleeps until the frame is due, then reads its events,
// then draws a full frame (the game's green field, its dark blue disc at the cursor) into SDL's window
// surface and shows all of it. It runs until SDL says quit (the window's close button, or SIGTERM).

#include <SDL.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

static constexpr int WIDTH = 800;
static constexpr int HEIGHT = 800;
static constexpr int FPS = 240;
static constexpr int DISC_RADIUS = 20;
static constexpr int64_t SECOND_NS = 1000000000;

// The time on CLOCK_MONOTONIC in nanoseconds.
static int64_t NowNs(void)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * SECOND_NS + now.tv_nsec;
}

// Sleeps until the CLOCK_MONOTONIC time `deadlineNs`, resuming after signals.
static void SleepUntil(int64_t deadlineNs)
{
    timespec deadline = {};
    deadline.tv_sec = (time_t)(deadlineNs / SECOND_NS);
    deadline.tv_nsec = (long)(deadlineNs % SECOND_NS);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

// Fills the surface with the field and draws the disc centred on (cx, cy), one span per row.
static void DrawFullFrame(SDL_Surface *surface, int cx, int cy)
{
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 240, 0));
    const Uint32 disc = SDL_MapRGB(surface->format, 0, 82, 172);
    for (int dy = -DISC_RADIUS; dy <= DISC_RADIUS; ++dy)
    {
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= DISC_RADIUS * DISC_RADIUS)
        {
            ++dx;
        }
        SDL_Rect span = {cx - dx, cy + dy, 2 * dx + 1, 1};
        SDL_FillRect(surface, &span, disc);
    }
}

// Opens the window and runs the loop until quit; 1 if the window cannot be had.
int main(void)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the same window surface path as the game's
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "latency_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("latency reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
    if (window == nullptr || SDL_GetWindowSurface(window) == nullptr)
    {
        fprintf(stderr, "latency_reference: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    int mouseX = 0;
    int mouseY = 0;
    bool running = true;
    const int64_t startNs = NowNs();
    for (int64_t frame = 1; running; ++frame)
    {
        SleepUntil(startNs + frame * SECOND_NS / FPS);
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            if (event.type == SDL_QUIT)
            {
                running = false;
            }
            else if (event.type == SDL_MOUSEMOTION)
            {
                mouseX = event.motion.x;
                mouseY = event.motion.y;
            }
        }
        // The surface may be replaced when the window changes, so it is asked for every frame.
        SDL_Surface *surface = SDL_GetWindowSurface(window);
        if (surface != nullptr)
        {
            DrawFullFrame(surface, mouseX, mouseY);
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
