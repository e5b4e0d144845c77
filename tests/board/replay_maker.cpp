// replay_maker.cpp: a short game played by the rules themselves, recorded as the game records its own.
// The cursor dodges to the safest place for a while, then stands still until a hazard hits it.

#include "replay_maker.h"

#include "replay.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

constexpr int GRID = 9; // candidate cursor places per side

// The place on a grid over the window farthest from every hazard's next position: a bot that dodges.
Vector2 SafestPlace(const GameState &state)
{
    Vector2 best = {400.0f, 400.0f};
    float bestDistance = -1.0f;
    for (int row = 0; row < GRID; ++row)
    {
        for (int column = 0; column < GRID; ++column)
        {
            const Vector2 place = {40.0f + 90.0f * (float)column, 40.0f + 90.0f * (float)row};
            float nearest = 1e9f;
            for (const Hazard &hazard : state.hazards)
            {
                if (!hazard.active)
                    continue;
                const float dx = hazard.x + std::sin(hazard.heading) * hazard.speed - place.x;
                const float dy = hazard.y + std::cos(hazard.heading) * hazard.speed - place.y;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
            if (nearest > bestDistance)
            {
                bestDistance = nearest;
                best = place;
            }
        }
    }
    return best;
}

} // namespace

MadeReplay MakeReplay(uint32_t seed, const std::string &ticket, float claimExtra, int32_t dodgingFrames)
{
    auto recorder = std::make_unique<ReplayRecorder>(); // a mebibyte: not on the stack
    ReplayInfo start = {};
    start.seed = seed;
    start.startSlot = -1;
    GameState state;
    StartReplayedGame(&state, &start);
    BeginReplay(recorder.get(), seed, BuildReplayGenerator(), start.startSlot, ticket.c_str());
    MadeReplay made;
    bool ended = false;
    while (!ended && made.frames < REPLAY_MAX_FRAMES)
    {
        static const PlayerInput STILL = {{400.0f, 400.0f}, false};
        const PlayerInput input =
            made.frames < dodgingFrames ? PlayerInput{SafestPlace(state), false} : STILL;
        RecordReplayFrame(recorder.get(), input);
        ended = UpdateGame(&state, input);
        made.frames += 1;
    }
    made.score = state.score;
    if (FinishReplay(recorder.get(), made.frames, made.score + claimExtra))
        made.bytes.assign((const char *)recorder->bytes, recorder->size);
    return made;
}
