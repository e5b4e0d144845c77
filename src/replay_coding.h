// replay_coding.h: the pieces of the replay format its reader and its recorder share (docs/replays.md).
//
// Header, all numbers little-endian:
//   0  "KVRP"             4 bytes
//   4  version            u16
//   6  generator          u8
//   7  ticket length      u8 (0 to 64)
//   8  seed               u32
//   12 start slot         i16 (-1 to 199)
//   14 reserved           u16, 0
//   16 frame count        u32
//   20 final score        u32, the float's bits
//   24 input bytes        u32
//   28 the ticket, then the inputs, then the FNV-1a hash of everything before it (u64).
//
// The inputs are tokens, each an unsigned variable-length number (7 bits a byte, low first, at most 5
// bytes) whose low two bits say what follows:
//   0  a run: the latest cursor again, unpressed, for (token >> 2) + 1 frames
//   1  a cursor on whole pixels: bit 2 the press, then the change of x and of y from the latest cursor as
//      zig-zag variable-length numbers (the latest cursor is on whole pixels too)
//   2  any other cursor: bit 2 the press, then the x and y floats' bits as u32 each
// The cursor before the first frame is (0, 0).

#ifndef KORVANDEL_REPLAY_CODING_H
#define KORVANDEL_REPLAY_CODING_H

#include "replay.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

static constexpr unsigned char REPLAY_MAGIC[4] = {'K', 'V', 'R', 'P'};
static constexpr size_t REPLAY_HEADER_BYTES = 28;
static constexpr size_t REPLAY_HASH_BYTES = 8;
static constexpr uint32_t TOKEN_RUN = 0;
static constexpr uint32_t TOKEN_WHOLE = 1;
static constexpr uint32_t TOKEN_RAW = 2;
static constexpr uint32_t TOKEN_PRESS = 4;
static constexpr uint32_t MAX_RUN = (UINT32_MAX >> 2) + 1; // frames one run token can hold
// Whole-pixel cursors are coded as changes only up to this size, where float holds every integer exactly.
static constexpr float MAX_WHOLE_CURSOR = 16777216.0f;

inline void PutU16(unsigned char *at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutU32(unsigned char *at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
    {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

inline uint16_t GetU16(const unsigned char *at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline uint32_t GetU32(const unsigned char *at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

inline uint64_t GetU64(const unsigned char *at)
{
    return static_cast<uint64_t>(GetU32(at)) | static_cast<uint64_t>(GetU32(at + 4)) << 32;
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float BitsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// A cursor coordinate that a change of whole pixels codes exactly: an integer in float's exact range, and
// not -0 (which a change would turn into +0).
inline bool IsWholeCoordinate(float value)
{
    return value == truncf(value) && fabsf(value) <= MAX_WHOLE_CURSOR && !(value == 0.0f && signbit(value));
}

// A cursor coordinate a replay can hold: a number no farther than REPLAY_MAX_CURSOR from the corner.
inline bool IsReplayCoordinate(float value)
{
    return fabsf(value) <= REPLAY_MAX_CURSOR; // false for not-a-number too
}

inline uint32_t ZigZag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

inline int32_t UnZigZag(uint32_t value)
{
    return static_cast<int32_t>(value >> 1) ^ -static_cast<int32_t>(value & 1);
}

// A ticket is 1 to REPLAY_TICKET_MAX of [A-Za-z0-9_-].
inline bool IsTicketCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

#endif // KORVANDEL_REPLAY_CODING_H
