// replay_check.cpp: what checking a replay costs (a board checks every game it ranks), beside what the
// rules alone cost for the same frames, on one core; and how large a replay is.
//
// The game: a hand on the mouse (a new whole-pixel place every frame, now and then a click) out of the
// hazards' reach for a minute, then into their way: a minute of frames with hazards in flight, as a
// one-minute game has. The figures: games checked per second, and per frame the check's cost against the
// rules' own (the check decodes and hashes besides); the file's size for one minute and for ten.

#include "recorded_games.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

static constexpr int FRAMES_PER_MINUTE = 240 * 60;

static int minutesOutside = 1;

// The cursor of a hand that keeps moving, out of reach for `minutesOutside` minutes, then in the middle.
static PlayerInput MovingHand(int frame)
{
    if (frame > minutesOutside * FRAMES_PER_MINUTE)
    {
        return PlayerInput{{400.0f, 400.0f}, false};
    }
    float x = floorf(-1500.0f + 300.0f * sinf(static_cast<float>(frame) / 40.0f));
    float y = floorf(-1500.0f + 200.0f * cosf(static_cast<float>(frame) / 55.0f));
    return PlayerInput{{x, y}, frame % 97 == 0};
}

static const PlayedGame &OneMinuteGame(void)
{
    static PlayedGame game = PlayRecordedGame(2027, -1, MovingHand, 10 * FRAMES_PER_MINUTE);
    return game;
}

// The rules alone over the game's frames, the inputs ready in memory.
static void BM_RulesOfAOneMinuteGame(benchmark::State &bench)
{
    const PlayedGame &game = OneMinuteGame();
    std::vector<PlayerInput> inputs;
    for (int frame = 1; frame <= game.finalState.frameCount; frame++)
    {
        inputs.push_back(MovingHand(frame));
    }
    ReplayInfo info;
    ReadReplayInfo(game.bytes.data(), game.bytes.size(), &info);
    for (auto _ : bench)
    {
        GameState state = {};
        StartReplayedGame(&state, &info);
        for (const PlayerInput &input : inputs)
        {
            UpdateGame(&state, PlayerInput{input.mouse, false});
        }
        benchmark::DoNotOptimize(state.score);
    }
    bench.counters["frames"] = static_cast<double>(inputs.size());
    bench.counters["games/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(inputs.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RulesOfAOneMinuteGame)->Unit(benchmark::kMillisecond);

// The whole check: header, hash, decoding and the rules.
static void BM_CheckAOneMinuteReplay(benchmark::State &bench)
{
    const PlayedGame &game = OneMinuteGame();
    bool matches = true;
    for (auto _ : bench)
    {
        ReplayCheck check = CheckReplay(game.bytes.data(), game.bytes.size());
        matches = matches && check.matches;
        benchmark::DoNotOptimize(check.score);
    }
    if (!matches)
    {
        bench.SkipWithError("the replay does not check");
    }
    bench.counters["frames"] = static_cast<double>(game.finalState.frameCount);
    bench.counters["bytes"] = static_cast<double>(game.bytes.size());
    bench.counters["games/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(game.finalState.frameCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckAOneMinuteReplay)->Unit(benchmark::kMillisecond);

// The size of a replay of a hand moving every frame, for one minute and for ten.
static void BM_ReplaySize(benchmark::State &bench)
{
    minutesOutside = static_cast<int>(bench.range(0));
    PlayedGame game;
    for (auto _ : bench)
    {
        game = PlayRecordedGame(2027, -1, MovingHand, (minutesOutside + 1) * FRAMES_PER_MINUTE);
    }
    minutesOutside = 1;
    bench.counters["frames"] = static_cast<double>(game.finalState.frameCount);
    bench.counters["bytes"] = static_cast<double>(game.bytes.size());
    bench.counters["bytes/frame"] =
        static_cast<double>(game.bytes.size()) / static_cast<double>(game.finalState.frameCount);
}
BENCHMARK(BM_ReplaySize)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
