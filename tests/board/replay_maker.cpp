// replay_maker.cpp: TEMPORARY, over the board's stand-in replay format until the game's own replays land.

#include "replay_maker.h"

#include "replay.h"

MadeReplay MakeReplay(uint32_t seed, const std::string &ticket, float claimExtra)
{
    MadeReplay made;
    made.frames = 600;
    made.score = 6;
    unsigned char bytes[128];
    const size_t size = WriteStubReplay(seed, ticket.c_str(), made.frames, made.score + claimExtra, bytes);
    made.bytes.assign((const char *)bytes, size);
    return made;
}
