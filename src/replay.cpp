// replay.cpp: reading a replay file: its header, its hash and its inputs, frame by frame.
//
// Every length and count in a file is checked against the bytes actually there before it is used, so a
// truncated, garbled or hostile file is refused with a status and never read past its end.

#include "replay.h"

#include "replay_coding.h"

// The switch has no default case; the return after it answers for a value outside the listed ones.
const char *ReplayStatusText(ReplayStatus status)
{
    switch (status)
    {
    case REPLAY_OK:
        return "a replay";
    case REPLAY_TRUNCATED:
        return "not a replay: the file is cut short";
    case REPLAY_TOO_LARGE:
        return "not a replay: the file is larger than a replay can be";
    case REPLAY_NOT_A_REPLAY:
        return "not a replay: the file is something else";
    case REPLAY_WRONG_VERSION:
        return "not a replay this version of the game reads: a newer or unknown format";
    case REPLAY_HASH_MISMATCH:
        return "not a replay: its contents do not match its hash, so it was changed or damaged";
    case REPLAY_GARBLED:
        return "not a replay: its contents make no sense";
    case REPLAY_FOREIGN_GENERATOR:
        return "a replay made with another random generator, which this build of the game does not have";
    }
    return "not a replay: unknown status";
}

// Fixed when the program is built. The frame loop passes it to BeginReplay with the seed.
// ReadReplayInfo accepts either generator, so a reader has to compare a file's generator with this
// one itself.
ReplayGenerator BuildReplayGenerator(void)
{
#ifdef KORVANDEL_GENERATOR_C_RAND
    return REPLAY_GENERATOR_C_RAND;
#else
    return REPLAY_GENERATOR_LAYER;
#endif
}

// Each byte is mixed in by exclusive or before the multiplication, which wraps modulo 2^64. That
// order matters: swapping the two steps gives another hash and existing files would no longer
// match. With size 0 the starting value comes back.
uint64_t ReplayHash(const unsigned char *bytes, size_t size)
{
    uint64_t hash = 0xCBF29CE484222325u; // FNV-1a's 64-bit offset basis and prime
    for (size_t i = 0; i < size; i++)
    {
        hash ^= bytes[i];
        hash *= 0x100000001B3u;
    }
    return hash;
}

// Checks run from the cheapest fact to the most detailed: size, magic, version, lengths, hash,
// then the fields. Each one makes the reads after it possible. On a refusal info may be partly
// filled, so only its version, once read, means anything without REPLAY_OK.
ReplayStatus ReadReplayInfo(const unsigned char *bytes, size_t size, ReplayInfo *info)
{
    *info = ReplayInfo{};
    if (size > REPLAY_MAX_BYTES)
    {
        return REPLAY_TOO_LARGE;
    }
    // A file shorter than the magic counts as cut short if what it has matches the magic's start;
    // an empty or null one is something else.
    if (bytes == nullptr || size < sizeof REPLAY_MAGIC ||
        memcmp(bytes, REPLAY_MAGIC, sizeof REPLAY_MAGIC) != 0)
    {
        return size < sizeof REPLAY_MAGIC && bytes != nullptr && memcmp(bytes, REPLAY_MAGIC, size) == 0 &&
                       size > 0
                   ? REPLAY_TRUNCATED
                   : REPLAY_NOT_A_REPLAY;
    }
    if (size < REPLAY_HEADER_BYTES)
    {
        return REPLAY_TRUNCATED;
    }
    info->version = GetU16(bytes + 4);
    // Tested before the other fields, since another version may lay them out differently.
    if (info->version != REPLAY_VERSION)
    {
        return REPLAY_WRONG_VERSION;
    }
    // One byte, so at most 255 here; the tighter ticket limit is tested further down, before
    // anything is copied.
    size_t ticketLength = bytes[7];
    uint32_t inputBytes = GetU32(bytes + 24);
    // Sizes in 64 bits: no sum of a file's fields can wrap.
    uint64_t whole =
        static_cast<uint64_t>(REPLAY_HEADER_BYTES) + ticketLength + inputBytes + REPLAY_HASH_BYTES;
    // Such a file could never be complete, so it is garbled rather than truncated.
    if (whole > REPLAY_MAX_BYTES)
    {
        return REPLAY_GARBLED;
    }
    if (size < whole)
    {
        return REPLAY_TRUNCATED;
    }
    if (size > whole)
    {
        return REPLAY_GARBLED; // bytes after the hash
    }
    size_t hashed = size - REPLAY_HASH_BYTES;
    // The hash covers the header and ticket as well as the inputs, and its own bytes come last.
    if (ReplayHash(bytes, hashed) != GetU64(bytes + hashed))
    {
        return REPLAY_HASH_MISMATCH;
    }

    uint8_t generator = bytes[6];
    // Going through int16_t brings the sign back: stored 0xFFFF becomes -1, the lowest slot
    // accepted below, where 65535 would be refused.
    int32_t startSlot = static_cast<int16_t>(GetU16(bytes + 12));
    uint32_t frameCount = GetU32(bytes + 16);
    // The frame count is compared while still unsigned, so a huge value cannot turn negative and
    // slip under the limit.
    if ((generator != REPLAY_GENERATOR_LAYER && generator != REPLAY_GENERATOR_C_RAND) ||
        ticketLength > REPLAY_TICKET_MAX || startSlot < -1 || startSlot >= MAX_HAZARDS ||
        GetU16(bytes + 14) != 0 || frameCount > static_cast<uint32_t>(REPLAY_MAX_FRAMES))
    {
        return REPLAY_GARBLED;
    }
    for (size_t i = 0; i < ticketLength; i++)
    {
        if (!IsTicketCharacter(bytes[REPLAY_HEADER_BYTES + i]))
        {
            return REPLAY_GARBLED;
        }
        info->ticket[i] = static_cast<char>(bytes[REPLAY_HEADER_BYTES + i]);
    }
    info->ticket[ticketLength] = '\0';
    info->generator = static_cast<ReplayGenerator>(generator);
    info->seed = GetU32(bytes + 8);
    info->startSlot = startSlot;
    info->frameCount = static_cast<int32_t>(frameCount);
    info->score = BitsFloat(GetU32(bytes + 20));
    info->inputOffset = static_cast<uint32_t>(REPLAY_HEADER_BYTES + ticketLength);
    info->inputBytes = inputBytes;
    return REPLAY_OK;
}

// The reader keeps the caller's pointer and copies nothing, so the bytes must outlive it.
ReplayStatus OpenReplay(ReplayReader *reader, const unsigned char *bytes, size_t size)
{
    *reader = ReplayReader{};
    ReplayStatus status = ReadReplayInfo(bytes, size, &reader->info);
    if (status != REPLAY_OK)
    {
        return status;
    }
    reader->bytes = bytes;
    reader->size = size;
    reader->position = reader->info.inputOffset;
    reader->inputEnd = static_cast<size_t>(reader->info.inputOffset) + reader->info.inputBytes;
    // Whole-pixel changes count from the latest position, so the first one counts from (0, 0).
    reader->last = PlayerInput{{0.0f, 0.0f}, false};
    return REPLAY_OK;
}

// The next variable-length number of the inputs, or false where it runs off their end or past 32 bits.
static bool ReadNumber(ReplayReader *reader, uint32_t *value)
{
    // Seven bits per byte, lowest first, with the top bit set while more follow: 0xAC 0x02 gives
    // 44 + (2 << 7) = 300. Five bytes can carry 35 bits, hence the 64-bit sum and the range test.
    uint64_t result = 0;
    for (int shift = 0; shift < 35; shift += 7)
    {
        if (reader->position >= reader->inputEnd)
        {
            return false;
        }
        unsigned char byte = reader->bytes[reader->position++];
        result |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
        {
            if (result > UINT32_MAX)
            {
                return false;
            }
            *value = static_cast<uint32_t>(result);
            return true;
        }
    }
    return false;
}

static bool ReadRawU32(ReplayReader *reader, uint32_t *value)
{
    // The subtraction cannot wrap, because no read moves position past inputEnd.
    if (reader->inputEnd - reader->position < 4)
    {
        return false;
    }
    *value = GetU32(reader->bytes + reader->position);
    reader->position += 4;
    return true;
}

// One whole-pixel coordinate: the latest plus a change, which must land in the exact range again.
static bool ReadWholeCoordinate(ReplayReader *reader, float latest, float *value)
{
    uint32_t coded;
    // After a raw position the latest coordinate may be fractional; a change cannot be applied to
    // that, so the file is refused.
    if (!IsWholeCoordinate(latest) || !ReadNumber(reader, &coded))
    {
        return false;
    }
    int64_t next = static_cast<int64_t>(latest) + UnZigZag(coded);
    if (next > static_cast<int64_t>(REPLAY_MAX_CURSOR) || next < -static_cast<int64_t>(REPLAY_MAX_CURSOR))
    {
        return false;
    }
    *value = static_cast<float>(next);
    return true;
}

// Call once per frame, in order. One token may serve many frames: repeatsLeft counts those it
// still owes, and a new token is read only at 0. The input counts only with REPLAY_OK, as the
// final check comes after it is written.
ReplayStatus NextReplayInput(ReplayReader *reader, PlayerInput *input)
{
    if (reader->framesRead >= reader->info.frameCount)
    {
        return REPLAY_GARBLED;
    }
    if (reader->repeatsLeft == 0)
    {
        uint32_t token;
        if (!ReadNumber(reader, &token))
        {
            return REPLAY_GARBLED;
        }
        PlayerInput next = {reader->last.mouse, (token & TOKEN_PRESS) != 0};
        switch (token & 3)
        {
        case TOKEN_RUN:
        {
            // The count is stored less one, so stored 59 means 60 frames. A run may not go beyond
            // the frames the header promises.
            uint64_t run = static_cast<uint64_t>(token >> 2) + 1;
            if (run > static_cast<uint64_t>(reader->info.frameCount - reader->framesRead))
            {
                return REPLAY_GARBLED;
            }
            reader->repeatsLeft = static_cast<int32_t>(run);
            // A run's count starts at bit 2, so the press bit read above means nothing here;
            // repeated frames carry no press.
            next.leftPressed = false;
            break;
        }
        case TOKEN_WHOLE:
            if ((token >> 3) != 0 || !ReadWholeCoordinate(reader, reader->last.mouse.x, &next.mouse.x) ||
                !ReadWholeCoordinate(reader, reader->last.mouse.y, &next.mouse.y))
            {
                return REPLAY_GARBLED;
            }
            reader->repeatsLeft = 1;
            break;
        case TOKEN_RAW:
        {
            uint32_t x;
            uint32_t y;
            if ((token >> 3) != 0 || !ReadRawU32(reader, &x) || !ReadRawU32(reader, &y))
            {
                return REPLAY_GARBLED;
            }
            next.mouse = Vector2{BitsFloat(x), BitsFloat(y)};
            // Raw bits can spell any float, even NaN, so the range is tested after decoding.
            if (!IsReplayCoordinate(next.mouse.x) || !IsReplayCoordinate(next.mouse.y))
            {
                return REPLAY_GARBLED;
            }
            reader->repeatsLeft = 1;
            break;
        }
        default:
            return REPLAY_GARBLED;
        }
        reader->last = next;
    }
    reader->repeatsLeft -= 1;
    reader->framesRead += 1;
    *input = reader->last;
    // The last frame's input must end the inputs exactly: nothing may follow it.
    if (reader->framesRead == reader->info.frameCount &&
        (reader->repeatsLeft != 0 || reader->position != reader->inputEnd))
    {
        return REPLAY_GARBLED;
    }
    return REPLAY_OK;
}
