// replay_recorder.cpp: coding a game's inputs as it is played, into the recorder's own fixed buffer.
//
// Most frames repeat the latest cursor or move it by a few whole pixels, so a frame costs a byte or three;
// a cursor off whole pixels (a scaled window, a page on fractional device pixels) is kept as its floats.

#include "replay.h"

#include "replay_coding.h"

// Room for the inputs: the buffer less the hash that closes the file.
static constexpr size_t INPUT_LIMIT = REPLAY_MAX_BYTES - REPLAY_HASH_BYTES;

static void PutByte(ReplayRecorder *recorder, unsigned char byte)
{
    if (recorder->size >= INPUT_LIMIT)
    {
        recorder->overflowed = true;
        return;
    }
    recorder->bytes[recorder->size++] = byte;
}

static void PutNumber(ReplayRecorder *recorder, uint32_t value)
{
    while (value >= 0x80)
    {
        PutByte(recorder, static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    PutByte(recorder, static_cast<unsigned char>(value));
}

static void PutRawU32(ReplayRecorder *recorder, uint32_t value)
{
    for (int i = 0; i < 4; i++)
    {
        PutByte(recorder, static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Writes the unchanged frames held back so far as run tokens.
static void FlushRun(ReplayRecorder *recorder)
{
    while (recorder->repeatRun > 0)
    {
        uint32_t run = static_cast<uint32_t>(recorder->repeatRun) < MAX_RUN
                           ? static_cast<uint32_t>(recorder->repeatRun)
                           : MAX_RUN;
        PutNumber(recorder, ((run - 1) << 2) | TOKEN_RUN);
        recorder->repeatRun -= static_cast<int32_t>(run);
    }
}

void BeginReplay(ReplayRecorder *recorder, uint32_t seed, ReplayGenerator generator, int32_t startSlot,
                 const char *ticket)
{
    recorder->recording = true;
    recorder->overflowed = false;
    recorder->seed = seed;
    recorder->generator = generator;
    recorder->startSlot = startSlot;
    recorder->frames = 0;
    recorder->repeatRun = 0;
    recorder->last = PlayerInput{{0.0f, 0.0f}, false};

    size_t length = 0;
    bool valid = ticket != nullptr;
    while (valid && ticket[length] != '\0')
    {
        valid = length < REPLAY_TICKET_MAX && IsTicketCharacter(static_cast<unsigned char>(ticket[length]));
        length++;
    }
    if (!valid)
    {
        length = 0;
    }
    memcpy(recorder->ticket, ticket != nullptr ? ticket : "", length);
    recorder->ticket[length] = '\0';
    // The header is filled in once the game is over; the inputs follow the ticket.
    recorder->size = REPLAY_HEADER_BYTES + length;
    memcpy(recorder->bytes + REPLAY_HEADER_BYTES, recorder->ticket, length);
}

void RecordReplayFrame(ReplayRecorder *recorder, PlayerInput input)
{
    if (!recorder->recording || recorder->overflowed)
    {
        return;
    }
    if (recorder->frames >= REPLAY_MAX_FRAMES || !IsReplayCoordinate(input.mouse.x) ||
        !IsReplayCoordinate(input.mouse.y))
    {
        recorder->overflowed = true;
        return;
    }
    recorder->frames += 1;
    PlayerInput last = recorder->last;
    if (!input.leftPressed && FloatBits(input.mouse.x) == FloatBits(last.mouse.x) &&
        FloatBits(input.mouse.y) == FloatBits(last.mouse.y))
    {
        recorder->repeatRun += 1;
        return;
    }
    FlushRun(recorder);
    uint32_t press = input.leftPressed ? TOKEN_PRESS : 0;
    if (IsWholeCoordinate(input.mouse.x) && IsWholeCoordinate(input.mouse.y) &&
        IsWholeCoordinate(last.mouse.x) && IsWholeCoordinate(last.mouse.y))
    {
        PutNumber(recorder, TOKEN_WHOLE | press);
        PutNumber(recorder, ZigZag(static_cast<int32_t>(input.mouse.x) - static_cast<int32_t>(last.mouse.x)));
        PutNumber(recorder, ZigZag(static_cast<int32_t>(input.mouse.y) - static_cast<int32_t>(last.mouse.y)));
    }
    else
    {
        PutNumber(recorder, TOKEN_RAW | press);
        PutRawU32(recorder, FloatBits(input.mouse.x));
        PutRawU32(recorder, FloatBits(input.mouse.y));
    }
    recorder->last = input;
}

bool FinishReplay(ReplayRecorder *recorder, int32_t frameCount, float score)
{
    if (!recorder->recording)
    {
        return false;
    }
    recorder->recording = false;
    FlushRun(recorder);
    if (recorder->overflowed || frameCount != recorder->frames)
    {
        recorder->size = 0;
        return false;
    }
    size_t ticketLength = strlen(recorder->ticket);
    size_t inputBytes = recorder->size - REPLAY_HEADER_BYTES - ticketLength;
    unsigned char *header = recorder->bytes;
    memcpy(header, REPLAY_MAGIC, sizeof REPLAY_MAGIC);
    PutU16(header + 4, REPLAY_VERSION);
    header[6] = recorder->generator;
    header[7] = static_cast<unsigned char>(ticketLength);
    PutU32(header + 8, recorder->seed);
    PutU16(header + 12, static_cast<uint16_t>(static_cast<int16_t>(recorder->startSlot)));
    PutU16(header + 14, 0);
    PutU32(header + 16, static_cast<uint32_t>(frameCount));
    PutU32(header + 20, FloatBits(score));
    PutU32(header + 24, static_cast<uint32_t>(inputBytes));
    uint64_t hash = ReplayHash(recorder->bytes, recorder->size);
    PutU32(recorder->bytes + recorder->size, static_cast<uint32_t>(hash));
    PutU32(recorder->bytes + recorder->size + 4, static_cast<uint32_t>(hash >> 32));
    recorder->size += REPLAY_HASH_BYTES;
    return true;
}
