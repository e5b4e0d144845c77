// music_decoder.cpp: libmpg123 behind the looping PCM reader of music_decoder.h.

#include "music_decoder.h"
#include "system.h"

#include <algorithm>
#include <cstdio>
#include <mpg123.h>

namespace
{

constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;
constexpr int STALL_LIMIT = 64;      // reads in a row that make no progress before a pass counts as ended
constexpr int ID3_HEADER_BYTES = 10; // "ID3", version, flags, then the tag's size in 4 x 7 bits

// Reads for libmpg123 through stdio's buffer: its search for the next frame past damage reads a byte at a
// time, which read straight from the file costs a system call per byte. The file ends for libmpg123 once
// the stretch's bytes are read, so a search never goes further than that past the last audio.
mpg123_ssize_t ReadFromFile(void *source, void *buffer, size_t bytes)
{
    MusicDecoder *decoder = (MusicDecoder *)source;
    bytes = (size_t)std::min<int64_t>((int64_t)bytes, decoder->stretchLeft);
    const size_t got = bytes > 0 ? fread(buffer, 1, bytes, decoder->file) : 0;
    decoder->stretchLeft -= (int64_t)got;
    decoder->bytesRead += (int64_t)got;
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
// of it as the reader hands over; NULL on failure.
mpg123_handle *NewHandle(void)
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
    const long flags =
        MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE;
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

} // namespace

// Opens the file and proves it yields audio by decoding its start, then goes back to the start.
bool OpenMusicDecoder(MusicDecoder *decoder, const char *fileName, const char **why)
{
    *decoder = MusicDecoder{};
    *why = "has no name";
    // Only regular files: a FIFO or device could block forever.
    FILE *file = fileName != nullptr ? OpenRegularFileForReading(fileName, why) : nullptr;
    if (file == nullptr)
    {
        return false;
    }
    mpg123_handle *handle = NewHandle();
    if (handle == nullptr)
    {
        fclose(file);
        *why = "could not be decoded: the MP3 decoder did not start";
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int16_t probe[256 * MUSIC_CHANNELS];
    size_t probed = 0;
    decoder->file = file;
    decoder->stretchLeft = TagBytes(file) + MUSIC_STRETCH_BYTES;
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
        *why = "holds no MP3 audio at its start";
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
