// music_decoder.cpp: libmpg123 behind the looping PCM reader of music_decoder.h.

#include "music_decoder.h"
#include "os/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mpg123.h>

namespace
{

constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;
constexpr int STALL_LIMIT = 64;      // reads in a row that make no progress before a pass counts as ended
constexpr int ID3_HEADER_BYTES = 10; // "ID3", version, flags, then the tag's size in 4 x 7 bits
// No MPEG audio frame is smaller than its 4-byte header and the 9 bytes of side information of MPEG-2 mono.
constexpr int64_t SMALLEST_FRAME_BYTES = 13;

// Reads for libmpg123 through stdio's buffer: its search for the next frame past damage reads a byte at a
// time, which read straight from the file costs a system call per byte. The file ends for libmpg123 once
// the stretch's bytes are read, so a search never goes further than that past the last audio.
mpg123_ssize_t ReadFromFile(void *source, void *buffer, size_t bytes)
{
    MusicDecoder *decoder = (MusicDecoder *)source;
    bytes = (size_t)std::min<int64_t>((int64_t)bytes, decoder->stretchLeft);
    const size_t got = bytes > 0 ? fread(buffer, 1, bytes, decoder->file) : 0;
    decoder->stretchLeft -= (int64_t)got;
    return got == 0 && ferror(decoder->file) ? -1 : (mpg123_ssize_t)got;
}

// Moves in the file for libmpg123; the new offset, or -1.
off_t SeekInFile(void *source, off_t offset, int whence)
{
    FILE *file = ((MusicDecoder *)source)->file;
    return fseeko(file, offset, whence) == 0 ? ftello(file) : -1;
}

// The size of the ID3v2 tag at the start of the file (album art may make it megabytes), else 0; libmpg123
// reads it whole. Leaves the file at its start.
int64_t TagBytes(FILE *file)
{
    uint8_t header[ID3_HEADER_BYTES] = {};
    const bool tagged = fread(header, 1, sizeof header, file) == sizeof header && header[0] == 'I' &&
                        header[1] == 'D' && header[2] == '3';
    rewind(file);
    if (!tagged)
    {
        return 0;
    }
    int64_t size = 0;
    for (int i = 6; i < ID3_HEADER_BYTES; ++i)
    {
        size = size << 7 | (header[i] & 0x7F);
    }
    const bool footer = (header[5] & 0x10) != 0;
    return ID3_HEADER_BYTES + size + (footer ? ID3_HEADER_BYTES : 0);
}

// The handle set up for our one output format, gapless, quiet on broken data and resyncing past as much
// of it as the reader hands over, with `extraFlags` added; NULL on failure.
mpg123_handle *NewHandle(long extraFlags)
{
    // A no-op in current libmpg123, needed once by old ones; every call is on the game's thread.
    static bool initialised = false;
    initialised = initialised || mpg123_init() == MPG123_OK;
    if (!initialised)
    {
        return nullptr;
    }
    int error = MPG123_OK;
    mpg123_handle *handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
    {
        return nullptr;
    }
    // Whatever the file's rate and channels, libmpg123 resamples and up-mixes to the device's format. It
    // never looks at the file's end, so it never estimates a length from the file's size (a file with a
    // gigabyte of zeros after the music would claim hours); seeking still works on the file.
    const long flags = MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_NO_PEEK_END |
                       MPG123_FORCE_SEEKABLE | extraFlags;
    if (mpg123_param(handle, MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK ||
        // Past damage the decoder looks on for the next frame as far as the reader lets it (the stretch).
        mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0.0) != MPG123_OK ||
        mpg123_replace_reader_handle(handle, ReadFromFile, SeekInFile, nullptr) != MPG123_OK ||
        mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, MUSIC_SAMPLE_RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
    {
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

// The frame count a Xing or Info tag in the frame libmpg123 read last declares; 0 without one. Where the
// tag sits depends on the side information's size, and a CRC may or may not be counted before it, so
// both places are looked at and the larger count taken.
uint32_t DeclaredFrames(mpg123_handle *handle)
{
    unsigned long header = 0;
    unsigned char *body = nullptr;
    size_t bytes = 0;
    if (mpg123_framedata(handle, &header, &body, &bytes) != MPG123_OK || body == nullptr)
    {
        return 0;
    }
    const bool lowRate = (header >> 19 & 1) == 0; // MPEG-2 and 2.5
    const bool mono = (header >> 6 & 3) == 3;
    const size_t sideInfo = mono ? (lowRate ? 9 : 17) : (lowRate ? 17 : 32);
    uint32_t frames = 0;
    for (const size_t at : {sideInfo, sideInfo + 2})
    {
        const unsigned char *tag = body + at;
        if (bytes >= at + 12 && (memcmp(tag, "Xing", 4) == 0 || memcmp(tag, "Info", 4) == 0) &&
            (tag[7] & 1) != 0)
        {
            frames = std::max(frames, (uint32_t)tag[8] << 24 | (uint32_t)tag[9] << 16 |
                                          (uint32_t)tag[10] << 8 | tag[11]);
        }
    }
    return frames;
}

// Whether the first frame's gapless tag declares more frames than the file has room for. libmpg123 takes
// a declared count to the device's rate one frame at a time, so a few hundred bytes declaring four billion
// frames at another rate than 44100 Hz would freeze the opening for half a minute. A handle of its own
// reads that frame as plain audio, within the stretch, without believing the tag; the file is left at its
// start.
bool TagOverstatesFrames(MusicDecoder *decoder, int64_t stretchBytes)
{
    mpg123_handle *look = NewHandle(MPG123_IGNORE_INFOFRAME);
    if (look == nullptr)
    {
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    decoder->stretchLeft = stretchBytes;
    const bool read = mpg123_open_handle(look, decoder) == MPG123_OK &&
                      mpg123_getformat(look, &rate, &channels, &encoding) == MPG123_OK;
    const int64_t declared = read ? (int64_t)DeclaredFrames(look) : 0;
    mpg123_delete(look);
    const int64_t fileBytes = fseeko(decoder->file, 0, SEEK_END) == 0 ? (int64_t)ftello(decoder->file) : 0;
    rewind(decoder->file);
    return declared * SMALLEST_FRAME_BYTES > fileBytes;
}

} // namespace

// Opens the file and proves it yields audio by decoding its start, then goes back to the start.
bool OpenMusicDecoder(MusicDecoder *decoder, const char *fileName, MusicRefusal *refusal)
{
    *decoder = MusicDecoder{};
    if (fileName == nullptr)
    {
        *refusal = {MUSIC_NO_NAME, nullptr};
        return false;
    }
    // Only regular files: a FIFO or device could block forever.
    refusal->fileWhy = nullptr;
    FILE *file = OpenRegularFileForReading(fileName, &refusal->fileWhy);
    if (file == nullptr)
    {
        refusal->problem = MUSIC_FILE_REFUSED;
        return false;
    }
    decoder->file = file;
    const int64_t stretchBytes = TagBytes(file) + MUSIC_STRETCH_BYTES;
    // A tag that overstates its frames is no guide to the music's length: its length is then what the file
    // holds, with the encoder's delay and padding.
    mpg123_handle *handle =
        NewHandle(TagOverstatesFrames(decoder, stretchBytes) ? MPG123_IGNORE_STREAMLENGTH : 0);
    if (handle == nullptr)
    {
        fclose(file);
        *decoder = MusicDecoder{};
        refusal->problem = MUSIC_DECODER_FAILED;
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int16_t probe[256 * MUSIC_CHANNELS];
    size_t probed = 0;
    decoder->stretchLeft = stretchBytes;
    bool good = mpg123_open_handle(handle, decoder) == MPG123_OK &&
                mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK &&
                rate == MUSIC_SAMPLE_RATE && channels == MPG123_STEREO && encoding == MPG123_ENC_SIGNED_16;
    if (good)
    {
        mpg123_read(handle, probe, sizeof probe, &probed);
        good = probed > 0;
    }
    decoder->stretchLeft = MUSIC_STRETCH_BYTES;
    // No scan of the whole file for its length: that would search every stretch without audio to its end.
    good = good && mpg123_seek(handle, 0, SEEK_SET) == 0;
    if (!good)
    {
        mpg123_delete(handle);
        fclose(file);
        *decoder = MusicDecoder{};
        refusal->problem = MUSIC_NO_AUDIO_AT_START;
        return false;
    }
    const off_t length = mpg123_length(handle);
    decoder->handle = handle;
    decoder->frameCount = length > 0 ? (unsigned int)length : 0;
    return true;
}

// Frees the handle, then closes the file.
void CloseMusicDecoder(MusicDecoder *decoder)
{
    if (decoder->handle != nullptr)
    {
        mpg123_delete(decoder->handle);
        fclose(decoder->file); // only now: the handle reads from it until deleted
    }
    *decoder = MusicDecoder{};
}

// Back to the first frame of the first pass.
void RewindMusicDecoder(MusicDecoder *decoder)
{
    if (decoder->handle == nullptr)
    {
        return;
    }
    decoder->stretchLeft = MUSIC_STRETCH_BYTES;
    mpg123_seek(decoder->handle, 0, SEEK_SET);
    decoder->passFrames = 0;
    decoder->passes = 0;
}

// Decodes up to `frames` frames, running on into the next pass when looping.
int ReadMusicFrames(MusicDecoder *decoder, int16_t *out, int frames, bool loop)
{
    if (decoder->handle == nullptr || frames <= 0)
    {
        return 0;
    }
    int written = 0;
    int stalls = 0;
    while (written < frames)
    {
        size_t bytes = 0;
        const int status = mpg123_read(decoder->handle, out + (size_t)written * MUSIC_CHANNELS,
                                       (size_t)(frames - written) * BYTES_PER_FRAME, &bytes);
        const int got = (int)(bytes / BYTES_PER_FRAME);
        if (got > 0)
        {
            decoder->stretchLeft = MUSIC_STRETCH_BYTES;
        }
        written += got;
        decoder->passFrames += got;
        stalls = got > 0 ? 0 : stalls + 1;
        const bool passEnded = (status != MPG123_OK && status != MPG123_NEW_FORMAT) || stalls >= STALL_LIMIT;
        if (!passEnded)
        {
            continue;
        }
        // The end of the data, data that stopped decoding or a stretch without audio: this pass is over.
        if (decoder->passFrames == 0)
        {
            break; // a whole pass without audio: looping would never produce any
        }
        if (!loop)
        {
            break; // stays at the end: later reads return 0 until rewound
        }
        decoder->stretchLeft = MUSIC_STRETCH_BYTES;
        mpg123_seek(decoder->handle, 0, SEEK_SET);
        decoder->passFrames = 0;
        decoder->passes++;
        stalls = 0;
    }
    return written;
}
