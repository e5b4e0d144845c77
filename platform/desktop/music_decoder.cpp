// music_decoder.cpp: libmpg123 behind the looping PCM reader of music_decoder.h.

#include "music_decoder.h"
#include "system.h"

#include <cstdio>
#include <mpg123.h>

namespace
{

constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;
constexpr int STALL_LIMIT = 64; // reads in a row that make no progress before a pass counts as ended

// Reads for libmpg123 through stdio's buffer: its search for the next frame past damage reads a byte at a
// time, which read straight from the file costs a system call per byte.
mpg123_ssize_t ReadFromFile(void *file, void *buffer, size_t bytes)
{
    const size_t got = fread(buffer, 1, bytes, (FILE *)file);
    return got == 0 && ferror((FILE *)file) ? -1 : (mpg123_ssize_t)got;
}

// Moves in the file for libmpg123; the new offset, or -1.
off_t SeekInFile(void *file, off_t offset, int whence)
{
    return fseeko((FILE *)file, offset, whence) == 0 ? ftello((FILE *)file) : -1;
}

// The handle set up for our one output format, gapless, quiet on broken data and resyncing past any
// amount of it; NULL on failure.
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
    // Whatever the file's rate and channels, libmpg123 resamples and up-mixes to the device's format.
    if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET, 0.0) !=
            MPG123_OK ||
        // Past damage of any length the decoder looks on for the next frame, so the rest of the file plays.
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
bool OpenMusicDecoder(MusicDecoder *decoder, const char *fileName)
{
    *decoder = MusicDecoder{};
    // Only regular files: a FIFO or device could block forever.
    FILE *file = fileName != nullptr ? OpenRegularFileForReading(fileName) : nullptr;
    if (file == nullptr)
    {
        return false;
    }
    mpg123_handle *handle = NewHandle();
    if (handle == nullptr)
    {
        fclose(file);
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int16_t probe[256 * MUSIC_CHANNELS];
    size_t probed = 0;
    bool good = mpg123_open_handle(handle, file) == MPG123_OK &&
                mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK &&
                rate == MUSIC_SAMPLE_RATE && channels == MPG123_STEREO && encoding == MPG123_ENC_SIGNED_16;
    if (good)
    {
        mpg123_read(handle, probe, sizeof probe, &probed);
        good = probed > 0;
    }
    // A scan reads every frame header, so the length is exact even without a LAME/Xing header.
    good = good && mpg123_scan(handle) == MPG123_OK && mpg123_seek(handle, 0, SEEK_SET) == 0;
    if (!good)
    {
        mpg123_delete(handle);
        fclose(file);
        return false;
    }
    const off_t length = mpg123_length(handle);
    decoder->handle = handle;
    decoder->file = file;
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
        written += got;
        decoder->passFrames += got;
        stalls = got > 0 ? 0 : stalls + 1;
        const bool passEnded = (status != MPG123_OK && status != MPG123_NEW_FORMAT) || stalls >= STALL_LIMIT;
        if (!passEnded)
        {
            continue;
        }
        // The end of the data, or data that stopped decoding: either way this pass is over.
        if (decoder->passFrames == 0)
        {
            break; // a whole pass without audio: looping would never produce any
        }
        if (!loop)
        {
            break; // stays at the end: later reads return 0 until rewound
        }
        mpg123_seek(decoder->handle, 0, SEEK_SET);
        decoder->passFrames = 0;
        decoder->passes++;
        stalls = 0;
    }
    return written;
}
