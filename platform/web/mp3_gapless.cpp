// mp3_gapless.cpp: MPEG audio frame headers, and the Xing/Info and LAME tags of an MP3's first frame.

#include "mp3_gapless.h"

#include <cstring>

namespace
{

// One MPEG audio frame header, decoded.
struct FrameHeader
{
    bool mpeg1;
    int sampleRate;
    int channels;
    int frameBytes;
    int sideInfoBytes; // after the 4 header bytes and any CRC
    bool crc;
};

// Bitrates in kbit/s by index, for MPEG-1 and for MPEG-2/2.5, layer III.
constexpr int BITRATES_MPEG1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int BITRATES_MPEG2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int SAMPLE_RATES_MPEG1[3] = {44100, 48000, 32000};

// Reads a big-endian 32-bit number.
uint32_t ReadBig32(const uint8_t *bytes)
{
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

// Decodes the header at `bytes` (4 bytes); false if it is not a layer III frame header.
bool DecodeHeader(const uint8_t *bytes, FrameHeader *header)
{
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
    {
        return false;
    }
    const int version = bytes[1] >> 3 & 3; // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const int layer = bytes[1] >> 1 & 3;   // 1: layer III
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = bytes[2] >> 2 & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    {
        return false;
    }
    header->mpeg1 = version == 3;
    const int rateDivisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    header->sampleRate = SAMPLE_RATES_MPEG1[rateIndex] / rateDivisor;
    header->channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    header->crc = (bytes[1] & 1) == 0;
    const int padding = bytes[2] >> 1 & 1;
    const int kbps = header->mpeg1 ? BITRATES_MPEG1[bitrateIndex] : BITRATES_MPEG2[bitrateIndex];
    const int bytesPerSample = header->mpeg1 ? 144 : 72;
    header->frameBytes = bytesPerSample * kbps * 1000 / header->sampleRate + padding;
    if (header->mpeg1)
    {
        header->sideInfoBytes = header->channels == 1 ? 17 : 32;
    }
    else
    {
        header->sideInfoBytes = header->channels == 1 ? 9 : 17;
    }
    return true;
}

// The offset of the audio after an ID3v2 tag at the start, or 0 without one.
size_t SkipId3v2(const uint8_t *data, size_t size)
{
    if (size < 10 || memcmp(data, "ID3", 3) != 0)
    {
        return 0;
    }
    // The tag's size is stored in four 7-bit bytes, and a footer adds 10 more.
    const size_t body = (size_t)(data[6] & 0x7F) << 21 | (size_t)(data[7] & 0x7F) << 14 |
                        (size_t)(data[8] & 0x7F) << 7 | (size_t)(data[9] & 0x7F);
    const size_t footer = (data[5] & 0x10) != 0 ? 10 : 0;
    return 10 + body + footer;
}

// Whether a valid frame header starts at `offset` and, if the data goes on, the next one follows it; a lone
// 0xFF byte inside a tag is not mistaken for audio.
bool FrameStartsAt(const uint8_t *data, size_t size, size_t offset, FrameHeader *header)
{
    if (offset + 4 > size || !DecodeHeader(data + offset, header))
    {
        return false;
    }
    const size_t next = offset + (size_t)header->frameBytes;
    FrameHeader following;
    return next + 4 > size || DecodeHeader(data + next, &following);
}

// Counts the frames from `offset` on by walking their headers, stopping at the first thing that is not one.
int64_t CountFrames(const uint8_t *data, size_t size, size_t offset)
{
    int64_t frames = 0;
    FrameHeader header;
    while (offset + 4 <= size && DecodeHeader(data + offset, &header))
    {
        frames++;
        offset += (size_t)header.frameBytes;
    }
    return frames;
}

} // namespace

// Finds the first frame, then reads its Xing/Info and LAME tags, or counts the frames.
bool ReadMp3Gapless(const uint8_t *data, size_t size, Mp3Gapless *info)
{
    *info = Mp3Gapless{};
    size_t offset = SkipId3v2(data, size);
    FrameHeader header;
    while (offset < size && !FrameStartsAt(data, size, offset, &header))
    {
        offset++;
    }
    if (offset >= size)
    {
        return false;
    }
    info->sampleRate = header.sampleRate;
    info->channels = header.channels;
    info->samplesPerFrame = header.mpeg1 ? 1152 : 576;

    const size_t tag = offset + 4 + (header.crc ? 2 : 0) + (size_t)header.sideInfoBytes;
    const size_t frameEnd =
        offset + (size_t)header.frameBytes < size ? offset + (size_t)header.frameBytes : size;
    const bool tagged =
        tag + 8 <= frameEnd && (memcmp(data + tag, "Xing", 4) == 0 || memcmp(data + tag, "Info", 4) == 0);
    if (!tagged)
    {
        info->audioFrames = CountFrames(data, size, offset);
        return true;
    }
    const uint32_t flags = ReadBig32(data + tag + 4);
    size_t field = tag + 8;
    bool counted = false;
    if ((flags & 1) != 0 && field + 4 <= frameEnd)
    {
        info->audioFrames = ReadBig32(data + field);
        counted = true;
        field += 4;
    }
    field += (flags & 2) != 0 ? 4 : 0;   // byte count
    field += (flags & 4) != 0 ? 100 : 0; // seek table
    field += (flags & 8) != 0 ? 4 : 0;   // quality
    if (!counted)
    {
        info->audioFrames = CountFrames(data, size, offset + (size_t)header.frameBytes);
    }
    // The LAME tag: 9 bytes of encoder name, then 12 bytes of settings, then delay and padding in 12 bits
    // each.
    if (field + 24 <= frameEnd && memcmp(data + field, "LAME", 4) == 0)
    {
        const uint8_t *gap = data + field + 21;
        info->encoderDelay = gap[0] << 4 | gap[1] >> 4;
        info->encoderPadding = (gap[1] & 0x0F) << 8 | gap[2];
        info->hasLameTag = true;
    }
    return true;
}

// Frames times samples per frame, less the encoder's delay and padding.
int64_t Mp3GaplessSamples(const Mp3Gapless *info)
{
    const int64_t samples =
        info->audioFrames * info->samplesPerFrame - info->encoderDelay - info->encoderPadding;
    return samples > 0 ? samples : 0;
}
