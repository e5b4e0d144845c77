// replay_maker.h: replays for the board's tests, made by playing a short game under a ticket's seed.

#ifndef KORVANDEL_BOARD_REPLAY_MAKER_H
#define KORVANDEL_BOARD_REPLAY_MAKER_H

#include <cstdint>
#include <string>

struct MadeReplay
{
    std::string bytes;
    int32_t frames = 0;
    float score = 0;
};

// A whole game played with the seed, its ticket inside: the cursor dodges for `dodgingFrames`
// (so hazards escape and score), then stands still until a hazard hits it. With `claimExtra` the
// replay claims that many points more than the game made (a forgery whose file is otherwise well-formed).
MadeReplay MakeReplay(uint32_t seed, const std::string &ticket, float claimExtra = 0,
                      int32_t dodgingFrames = 240);

#endif // KORVANDEL_BOARD_REPLAY_MAKER_H
