// audio.cpp: the audio device and streamed music.
//
// SDL's device pulls from a queue that UpdateMusicStream tops up, on the game's own thread, to about
// 100 ms: the device never waits on the decoder, and a late frame (up to ~100 ms) does not starve it. The
// mixing thread of SDL only ever touches that queue.

#include "audio.h"
#include "music_decoder.h"

#include "raylib.h"

#include <SDL.h>
#include <cstdlib>
#include <mpg123.h>

// The playback state of one loaded music; Music.stream.buffer points at it.
struct rAudioBuffer
{
    MusicDecoder decoder; // Music.ctxData points at this
    bool playing;
};

namespace
{

constexpr int QUEUE_TARGET_FRAMES = MUSIC_SAMPLE_RATE / 10; // ~100 ms kept queued
constexpr int CHUNK_FRAMES = 1024;                          // decoded per step while topping up
constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;
constexpr int MP3_CONTEXT = 1; // Music.ctxType of an MP3 stream

struct Audio
{
    SDL_AudioDeviceID device; // 0 when no output is open
    rAudioBuffer *current;    // the music that owns the device queue, if any
    bool musicOffSaid;        // "the music is off" was logged since the last device call
    int16_t chunk[CHUNK_FRAMES * MUSIC_CHANNELS];
};

Audio audio = {};

// Stops whatever plays and empties the device queue.
void StopCurrent(void)
{
    if (audio.current != nullptr)
    {
        audio.current->playing = false;
        audio.current = nullptr;
    }
    if (audio.device != 0)
    {
        SDL_ClearQueuedAudio(audio.device);
    }
}

// Decodes into the device queue until about QUEUE_TARGET_FRAMES are waiting there.
void TopUpQueue(rAudioBuffer *buffer, bool loop)
{
    while (buffer->playing)
    {
        const int queued = (int)(SDL_GetQueuedAudioSize(audio.device) / BYTES_PER_FRAME);
        if (queued >= QUEUE_TARGET_FRAMES)
        {
            return;
        }
        const int wanted = SDL_min(QUEUE_TARGET_FRAMES - queued, CHUNK_FRAMES);
        const int got = ReadMusicFrames(&buffer->decoder, audio.chunk, wanted, loop);
        if (got > 0 && SDL_QueueAudio(audio.device, audio.chunk, (Uint32)(got * BYTES_PER_FRAME)) != 0)
        {
            return;
        }
        if (got < wanted)
        {
            buffer->playing = false; // the end of a pass that does not loop, or nothing decodes
        }
    }
}

// Quits SDL once neither the window nor the audio uses it.
void QuitSdlIfUnused(void)
{
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
}

} // namespace

// The device queue's length in frames.
int QueuedAudioFrames(void)
{
    if (audio.device == 0)
    {
        return 0;
    }
    return (int)(SDL_GetQueuedAudioSize(audio.device) / BYTES_PER_FRAME);
}

// Locks or unlocks the device: SDL's mixing thread takes queued audio only with the lock, and the lock
// nests, so the layer's own calls still work on the holding thread.
void HoldAudioMixing(bool hold)
{
    if (audio.device == 0)
    {
        return;
    }
    if (hold)
    {
        SDL_LockAudioDevice(audio.device);
    }
    else
    {
        SDL_UnlockAudioDevice(audio.device);
    }
}

// Opens the default output at 44100 Hz, 16-bit stereo; SDL converts if the hardware wants otherwise.
void InitAudioDevice(void)
{
    audio.musicOffSaid = false;
    if (audio.device != 0)
    {
        TraceLog(LOG_WARNING, "AUDIO: Device is already open");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        QuitSdlIfUnused();
        return;
    }
    SDL_AudioSpec wanted = {};
    wanted.freq = MUSIC_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = MUSIC_CHANNELS;
    wanted.samples = 1024;
    SDL_AudioSpec obtained = {};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio.device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        QuitSdlIfUnused();
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        return;
    }
    mpg123_init(); // a no-op in current libmpg123, required by old ones
    SDL_PauseAudioDevice(audio.device, 0);
    TraceLog(LOG_INFO, "AUDIO: Device opened: %s, %d Hz, 16-bit stereo", SDL_GetCurrentAudioDriver(),
             MUSIC_SAMPLE_RATE);
}

// Stops all music and closes the output.
void CloseAudioDevice(void)
{
    audio.musicOffSaid = false;
    if (audio.device == 0)
    {
        TraceLog(LOG_WARNING, "AUDIO: Device could not be closed, not currently initialized");
        return;
    }
    StopCurrent();
    SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    QuitSdlIfUnused();
    TraceLog(LOG_INFO, "AUDIO: Device closed");
}

// Opens an MP3 for looping playback, or gives the empty stream.
Music LoadMusicStream(const char *fileName)
{
    Music music = {};
    if (audio.device == 0)
    {
        // Not the file's fault: without a device no music is loaded at all, so say so, once.
        if (!audio.musicOffSaid)
        {
            TraceLog(LOG_WARNING, "AUDIO: No playback device, the music is off");
            audio.musicOffSaid = true;
        }
        return music;
    }
    rAudioBuffer *buffer = (rAudioBuffer *)calloc(1, sizeof(rAudioBuffer));
    if (buffer == nullptr || !OpenMusicDecoder(&buffer->decoder, fileName))
    {
        free(buffer);
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened",
                 fileName != nullptr ? fileName : "");
        return music;
    }
    music.stream.buffer = buffer;
    music.stream.sampleRate = MUSIC_SAMPLE_RATE;
    music.stream.sampleSize = 16;
    music.stream.channels = MUSIC_CHANNELS;
    music.frameCount = buffer->decoder.frameCount;
    music.looping = true;
    music.ctxType = MP3_CONTEXT;
    music.ctxData = &buffer->decoder;
    TraceLog(LOG_INFO, "FILEIO: [%s] Music file loaded: %u frames", fileName, music.frameCount);
    return music;
}

// Plays the music from its start, stopping any other.
void PlayMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr || audio.device == 0)
    {
        return;
    }
    StopCurrent();
    RewindMusicDecoder(&buffer->decoder);
    buffer->playing = true;
    audio.current = buffer;
    TopUpQueue(buffer, music.looping); // sound starts now, not a frame later
}

// Keeps the device queue topped up for the music playing.
void UpdateMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr || audio.device == 0 || buffer != audio.current)
    {
        return;
    }
    TopUpQueue(buffer, music.looping);
}

// Stops the music if it plays and frees its decoder.
void UnloadMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr)
    {
        return;
    }
    if (buffer == audio.current)
    {
        StopCurrent();
    }
    CloseMusicDecoder(&buffer->decoder);
    free(buffer);
}
