// replay.h (TEMPORARY STAND-IN): the board's copy of the agreed replay reader's declarations, with a fake
// checker, used only until the game's own src/replay.h and its korvandel_rules library are merged. Its
// format and its "rules" (score = frames / 100) are made up; nothing outside the board's build uses it.

#ifndef KORVANDEL_REPLAY_H
#define KORVANDEL_REPLAY_H

#include <stddef.h>
#include <stdint.h>

static constexpr size_t REPLAY_MAX_BYTES = 1u << 20;
static constexpr size_t REPLAY_TICKET_MAX = 64;
enum ReplayGenerator : uint8_t
{
    REPLAY_GENERATOR_LAYER = 1,
    REPLAY_GENERATOR_C_RAND = 2,
};
enum ReplayStatus : int32_t
{
    REPLAY_OK = 0,
    REPLAY_TRUNCATED,
    REPLAY_TOO_LARGE,
    REPLAY_NOT_A_REPLAY,
    REPLAY_WRONG_VERSION,
    REPLAY_HASH_MISMATCH,
    REPLAY_GARBLED,
    REPLAY_FOREIGN_GENERATOR,
};
const char *ReplayStatusText(ReplayStatus status);
struct ReplayInfo
{
    uint16_t version;
    ReplayGenerator generator;
    uint32_t seed;
    int32_t frameCount;
    float score;
    char ticket[REPLAY_TICKET_MAX + 1];
};
ReplayStatus ReadReplayInfo(const unsigned char *bytes, size_t size, ReplayInfo *info);
struct ReplayCheck
{
    ReplayStatus status;
    ReplayInfo info;
    int32_t framesPlayed;
    float score;
    bool matches;
};
ReplayCheck CheckReplay(const unsigned char *bytes, size_t size);

// Stand-in only: writes the fake format into out (at least 96 bytes); returns its size.
size_t WriteStubReplay(uint32_t seed, const char *ticket, int32_t frameCount, float score,
                       unsigned char *out);

#endif // KORVANDEL_REPLAY_H
