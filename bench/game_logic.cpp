// game_logic.cpp: what the game's rules cost per frame with every one of the 200 hazard slots in flight.
//
// The ring is laid out as a circle of hazards around a player in the middle of the field, each flying along
// the tangent of the circle, so for a good many frames none leaves the field (which would free its slot)
// and none comes near the player (which would end the test early). Every RESET_FRAMES frames the state is
// copied back from that layout (RunFromLayout, which every benchmark runs through).
// No window is opened: GetScreenWidth and GetScreenHeight then give 0, so spawns sit on the top-left
// corner's edges, which changes nothing in what a spawn computes.

#include "game_state.h"
#include "gameplay.h"

#include <benchmark/benchmark.h>

#include <math.h>

static constexpr Vector2 PLAYER_POSITION = {400.0f, 400.0f};
static constexpr float RING_RADIUS_MIN = 250.0f; // the layout's circles lie this far or more from the player
static constexpr float RING_RADIUS_STEP = 20.0f; // five circles, 250 to 330 pixels out
static constexpr float LAYOUT_SPEED = 2.0f;      // pixels per frame for the laid-out hazards
static constexpr int RESET_FRAMES = 64;          // 128 pixels along a tangent: still well inside the field
// For steps that move no hazard: 273 s past MID_GAME_FRAME, the speed and the points still below their caps.
static constexpr int STILL_LAYOUT_FRAMES = 65536;
static constexpr int32_t MID_GAME_FRAME = 21600; // 90 s in: a spawn every 10 frames, hazards at 1.7 px/frame

// A game 90 seconds in, with all 200 slots in flight on circles around the player.
static GameState FullRingState(void)
{
    GameState state = {};
    StartGame(&state);
    state.frameCount = MID_GAME_FRAME - 1;
    UpdateDifficulty(&state); // the schedule's values for MID_GAME_FRAME
    state.player.position = PLAYER_POSITION;
    for (int i = 0; i < MAX_HAZARDS; ++i)
    {
        float angle =
            2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(MAX_HAZARDS);
        float radius = RING_RADIUS_MIN + RING_RADIUS_STEP * static_cast<float>(i % 5);
        Hazard &hazard = state.hazards[i];
        hazard.x = PLAYER_POSITION.x + radius * cosf(angle);
        hazard.y = PLAYER_POSITION.y + radius * sinf(angle);
        hazard.heading = -angle; // (sin heading, cos heading) is then the circle's tangent
        hazard.radius = 20.0f;
        hazard.speed = LAYOUT_SPEED;
        hazard.active = 1;
    }
    state.nextSlot = MAX_HAZARDS - 1;
    return state;
}

// One frame's rules, exactly as the game runs them, without music or drawing; true if the player was hit.
// The player never clicks: only a Waiting frame looks at the button.
static bool LogicFrame(GameState *state)
{
    return UpdateGame(state, PlayerInput{PLAYER_POSITION, false});
}

// Runs RESET_FRAMES whole logic frames from the layout and tells whether every slot stayed in flight and
// nothing touched the player, i.e. whether each benchmark below measures what it says.
static bool LayoutHolds(void)
{
    GameState state = FullRingState();
    for (int frame = 0; frame < RESET_FRAMES; ++frame)
    {
        if (LogicFrame(&state))
        {
            return false;
        }
    }
    for (const Hazard &hazard : state.hazards)
    {
        if (hazard.active == 0)
        {
            return false;
        }
    }
    return true;
}

// Marks the benchmark failed when the layout does not hold; true if it may go on.
static bool CheckLayout(benchmark::State &bench)
{
    if (LayoutHolds())
    {
        return true;
    }
    bench.SkipWithError("the hazard layout does not stay in flight and clear of the player");
    return false;
}

// Runs one benchmark: `step` on the laid-out state once per iteration, the state copied back from the layout
// every `framesPerLayout` iterations (the copy is timed too, and costs a few nanoseconds a frame at most).
template <typename Step> static void RunFromLayout(benchmark::State &bench, int framesPerLayout, Step step)
{
    if (!CheckLayout(bench))
    {
        return;
    }
    const GameState start = FullRingState();
    GameState state = start;
    int frames = 0;
    for (auto _ : bench)
    {
        step(&state);
        benchmark::DoNotOptimize(state);
        if (++frames == framesPerLayout)
        {
            frames = 0;
            state = start;
        }
    }
}

// The difficulty schedule for one frame. It moves no hazard, so the layout is put back only before the frame
// count could leave the schedule's mid-game stretch (the interval at its least, speed and points below caps).
static void BM_UpdateDifficulty(benchmark::State &bench)
{
    RunFromLayout(bench, STILL_LAYOUT_FRAMES, [](GameState *state) { UpdateDifficulty(state); });
}
BENCHMARK(BM_UpdateDifficulty);

// One spawn: the random edge and position, and the aim at the player. A spawn takes the next slot whatever
// it holds, so spawning on and on needs the layout put back no sooner than a still step.
static void BM_SpawnHazard(benchmark::State &bench)
{
    RunFromLayout(bench, STILL_LAYOUT_FRAMES, [](GameState *state) { SpawnHazard(state); });
}
BENCHMARK(BM_SpawnHazard);

// One step of all 200 hazards.
static void BM_MoveHazards(benchmark::State &bench)
{
    RunFromLayout(bench, RESET_FRAMES, [](GameState *state) { MoveHazards(state); });
}
BENCHMARK(BM_MoveHazards);

// The hit test against all 200 hazards, none touching: the full scan.
static void BM_PlayerHit(benchmark::State &bench)
{
    RunFromLayout(bench, STILL_LAYOUT_FRAMES,
                  [](GameState *state)
                  {
                      bool hit = PlayerHit(state);
                      benchmark::DoNotOptimize(hit);
                  });
}
BENCHMARK(BM_PlayerHit);

// A whole frame's logic: difficulty, the cursor, the spawn when one is due, the move and the hit test.
static void BM_LogicFrame(benchmark::State &bench)
{
    RunFromLayout(bench, RESET_FRAMES,
                  [](GameState *state)
                  {
                      bool hit = LogicFrame(state);
                      benchmark::DoNotOptimize(hit);
                  });
}
BENCHMARK(BM_LogicFrame);

BENCHMARK_MAIN();
