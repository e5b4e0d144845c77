// game_seed.cpp: each game's seed, given or drawn.

#include "game_seed.h"

#include <string.h>

void GiveNextGameSeed(GameSeed *seeds, uint32_t seed, const char *ticket)
{
    seeds->pending = true;
    seeds->seed = seed;
    // A ticket too long to be one is left out, never cut short into another.
    size_t length = ticket != nullptr ? strnlen(ticket, REPLAY_TICKET_MAX + 1) : 0;
    if (length > REPLAY_TICKET_MAX)
    {
        length = 0;
    }
    memcpy(seeds->ticket, ticket != nullptr ? ticket : "", length);
    seeds->ticket[length] = '\0';
}

uint32_t SeedNewGame(GameSeed *seeds, char ticket[REPLAY_TICKET_MAX + 1])
{
    uint32_t seed;
    if (seeds->pending)
    {
        seed = seeds->seed;
        memcpy(ticket, seeds->ticket, sizeof seeds->ticket);
        seeds->pending = false;
    }
    else
    {
        // Two draws of 16 bits each: every C library's rand() (under real raylib) gives at least 15.
        uint32_t high = static_cast<uint32_t>(GetRandomValue(0, SEED_DRAW_MAX));
        uint32_t low = static_cast<uint32_t>(GetRandomValue(0, SEED_DRAW_MAX));
        seed = high << 16 | low;
        ticket[0] = '\0';
    }
    SetRandomSeed(seed);
    return seed;
}
