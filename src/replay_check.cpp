// replay_check.cpp: a replay played through the rules alone, to see whether it reaches what it claims.

#include "replay.h"

#include "replay_coding.h"

void StartReplayedGame(GameState *state, const ReplayInfo *info)
{
    ClearHazards(state);
    state->nextSlot = info->startSlot;
    state->playState = Waiting;
    StartGame(state);
    SetRandomSeed(info->seed);
}

ReplayCheck CheckReplay(const unsigned char *bytes, size_t size)
{
    ReplayCheck check = {};
    ReplayReader reader;
    check.status = OpenReplay(&reader, bytes, size);
    check.info = reader.info;
    if (check.status != REPLAY_OK)
    {
        return check;
    }
    if (check.info.generator != BuildReplayGenerator())
    {
        check.status = REPLAY_FOREIGN_GENERATOR;
        return check;
    }
    if (check.info.frameCount == 0 && check.info.inputBytes != 0)
    {
        check.status = REPLAY_GARBLED;
        return check;
    }

    GameState state = {};
    StartReplayedGame(&state, &check.info);
    bool ended = false;
    while (!ended && check.framesPlayed < check.info.frameCount)
    {
        PlayerInput input;
        check.status = NextReplayInput(&reader, &input);
        if (check.status != REPLAY_OK)
        {
            return check;
        }
        check.framesPlayed += 1;
        // While a game runs a press changes nothing; in the frame it ends, a press would already start the
        // next game and zero the score, so the check stops the rules short of that.
        ended = UpdateGame(&state, PlayerInput{input.mouse, false});
    }
    check.score = state.score;
    check.matches = ended && check.framesPlayed == check.info.frameCount &&
                    FloatBits(check.score) == FloatBits(check.info.score);
    return check;
}
