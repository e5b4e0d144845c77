// replay_stub.cpp (TEMPORARY STAND-IN): "KVRSTUB1", seed, frames, score, ticket length and ticket.

#include "replay.h"

#include <string.h>

// Writes, reads and checks a small replay format: MAGIC at byte 0, seed at 8, frame count at 12,
// score at 16, ticket length at 20 and the ticket from 21. CheckReplay parses through
// ReadReplayInfo, then compares the claimed score with one computed from the frame count. Numbers
// are copied in the machine's own byte order, so writer and reader must share it.
static const char MAGIC[8] = {'K', 'V', 'R', 'S', 'T', 'U', 'B', '1'};

const char *ReplayStatusText(ReplayStatus status)
{
    switch (status)
    {
    case REPLAY_OK:
        return "a well-formed replay";
    case REPLAY_TRUNCATED:
        return "the replay is cut short";
    case REPLAY_TOO_LARGE:
        return "the replay is too large";
    case REPLAY_NOT_A_REPLAY:
        return "not a replay";
    default:
        return "the replay is garbled";
    }
}

ReplayStatus ReadReplayInfo(const unsigned char *bytes, size_t size, ReplayInfo *info)
{
    *info = {};
    if (size > REPLAY_MAX_BYTES)
        return REPLAY_TOO_LARGE;
    if (size < 8 || memcmp(bytes, MAGIC, 8) != 0)
        return REPLAY_NOT_A_REPLAY;
    if (size < 21)
        return REPLAY_TRUNCATED;
    memcpy(&info->seed, bytes + 8, 4);
    memcpy(&info->frameCount, bytes + 12, 4);
    memcpy(&info->score, bytes + 16, 4);
    const size_t ticketLength = bytes[20];
    if (ticketLength > REPLAY_TICKET_MAX)
        return REPLAY_GARBLED;
    if (size != 21 + ticketLength)
        return REPLAY_TRUNCATED;
    memcpy(info->ticket, bytes + 21, ticketLength);
    // The ticket array has one byte more than REPLAY_TICKET_MAX, so the terminator fits even after
    // 64 bytes.
    info->ticket[ticketLength] = '\0';
    info->version = 1;
    info->generator = REPLAY_GENERATOR_LAYER;
    return info->frameCount < 0 ? REPLAY_GARBLED : REPLAY_OK;
}

ReplayCheck CheckReplay(const unsigned char *bytes, size_t size)
{
    ReplayCheck check = {};
    check.status = ReadReplayInfo(bytes, size, &check.info);
    // On failure the fields after info stay zero, so matches is false.
    if (check.status != REPLAY_OK)
        return check;
    check.framesPlayed = check.info.frameCount;
    // The division is between integers: 1299 frames score 12, and only a claim of exactly 12
    // matches.
    check.score = (float)(check.info.frameCount / 100);
    check.matches = check.score == check.info.score;
    return check;
}

size_t WriteStubReplay(uint32_t seed, const char *ticket, int32_t frameCount, float score, unsigned char *out)
{
    const size_t ticketLength = strlen(ticket);
    memcpy(out, MAGIC, 8);
    memcpy(out + 8, &seed, 4);
    memcpy(out + 12, &frameCount, 4);
    memcpy(out + 16, &score, 4);
    // The length has a single byte, and ReadReplayInfo refuses a value above 64.
    out[20] = (unsigned char)ticketLength;
    memcpy(out + 21, ticket, ticketLength);
    return 21 + ticketLength;
}
