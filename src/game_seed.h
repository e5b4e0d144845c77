// game_seed.h: the seed each game's random numbers start from, set at the click that starts it.
//
// Seeding every game afresh makes a game a function of its seed and its inputs alone, so it can be kept
// as a replay. The seed is drawn from the generator itself (which the window seeded from the clock), unless
// one was given for the next game from outside, with the board's ticket that carries it.

#ifndef KORVANDEL_GAME_SEED_H
#define KORVANDEL_GAME_SEED_H

#include "replay.h"

#include <stdint.h>

static constexpr int SEED_DRAW_MAX = 0xFFFF; // a seed is drawn in two halves of this range

struct GameSeed
{
    bool pending;                       // a seed was given for the next game
    uint32_t seed;                      // the given seed
    char ticket[REPLAY_TICKET_MAX + 1]; // the ticket that came with it, "" when none
};

// Gives the seed (and its board ticket, or null) the next game starts from; the frame loop takes it at the
// next click that starts a game.
void GiveNextGameSeed(GameSeed *seeds, uint32_t seed, const char *ticket);

// At the click that starts a game: the given seed if there is one (and its ticket into `ticket`), else one
// drawn from the generator (and no ticket). Seeds the generator with it and returns it.
uint32_t SeedNewGame(GameSeed *seeds, char ticket[REPLAY_TICKET_MAX + 1]);

#endif // KORVANDEL_GAME_SEED_H
