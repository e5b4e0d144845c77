// recorded_games.cpp: a game played and recorded as src/main.cpp plays and records one.

#include "recorded_games.h"

static ReplayRecorder recorder; // too large for a stack

PlayedGame PlayRecordedGame(uint32_t seed, int32_t startSlot, CursorPath path, int maxFrames,
                            const char *ticket)
{
    PlayedGame game;
    GameState state = {};
    state.nextSlot = startSlot;
    UpdateGame(&state, PlayerInput{{0.0f, 0.0f}, true}); // the click that starts it
    SetRandomSeed(seed);
    BeginReplay(&recorder, seed, BuildReplayGenerator(), state.nextSlot, ticket);
    for (int frame = 1; frame <= maxFrames; frame++)
    {
        PlayerInput input = path(frame);
        RecordReplayFrame(&recorder, input);
        if (UpdateGame(&state, PlayerInput{input.mouse, false}))
        {
            if (FinishReplay(&recorder, state.frameCount, state.score))
            {
                game.bytes.assign(recorder.bytes, recorder.bytes + recorder.size);
            }
            break;
        }
    }
    game.finalState = state;
    return game;
}
