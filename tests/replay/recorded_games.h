// recorded_games.h: games played through the rules alone and recorded as the frame loop records them, for
// the replay's own tests, its fuzz corpus and its benchmark.

#ifndef KORVANDEL_RECORDED_GAMES_H
#define KORVANDEL_RECORDED_GAMES_H

#include "replay.h"

#include <vector>

// The cursor and button of a game's frame `frame` (1 for its first frame).
using CursorPath = PlayerInput (*)(int frame);

struct PlayedGame
{
    std::vector<unsigned char> bytes; // the finished replay
    GameState finalState;             // the rules' state after the game's last frame
};

// Plays one game from `seed` after ring slot `startSlot` on the generator this program links, the inputs
// from `path`, until it ends or `maxFrames` have run; records it with `ticket` (or none). An unfinished game
// gives no bytes.
PlayedGame PlayRecordedGame(uint32_t seed, int32_t startSlot, CursorPath path, int maxFrames,
                            const char *ticket = nullptr);

#endif // KORVANDEL_RECORDED_GAMES_H
