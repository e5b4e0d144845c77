// audio.cpp: the desktop's audio output and streamed music, beneath common/audio.cpp.
//
// SDL's device pulls from a queue that FeedMusic tops up, on the game's own thread, to about 100 ms: the
// device never waits on the decoder, and a late frame (up to ~100 ms) does not starve it. The mixing thread
// of SDL only ever touches that queue.

#include "audio.h"
#include "backend.h"
#include "desktop.h"
#include "music_decoder.h"

#include <SDL.h>
#include <cstdlib>

// One loaded music. The decoder comes first: Music.ctxData points at the record, and tests read it there.
struct BackendMusic
{
    MusicDecoder decoder;
    bool playing;
};

namespace
{

static_assert(MUSIC_SAMPLE_RATE == OUTPUT_SAMPLE_RATE && MUSIC_CHANNELS == OUTPUT_CHANNELS,
              "the decoder writes the output's format");

constexpr int QUEUE_TARGET_FRAMES = MUSIC_SAMPLE_RATE / 10; // ~100 ms kept queued
constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;

// Stops whatever plays and empties the device queue.
void StopCurrent(void)
{
    if (desktop.audio.current != nullptr)
    {
        desktop.audio.current->playing = false;
        desktop.audio.current = nullptr;
    }
    if (desktop.audio.device != 0)
    {
        SDL_ClearQueuedAudio(desktop.audio.device);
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
    if (desktop.audio.device == 0)
    {
        return 0;
    }
    return (int)(SDL_GetQueuedAudioSize(desktop.audio.device) / BYTES_PER_FRAME);
}

// Locks or unlocks the device: SDL's mixing thread takes queued audio only with the lock, and the lock
// nests, so the layer's own calls still work on the holding thread.
void HoldAudioMixing(bool hold)
{
    if (desktop.audio.device == 0)
    {
        return;
    }
    if (hold)
    {
        SDL_LockAudioDevice(desktop.audio.device);
    }
    else
    {
        SDL_UnlockAudioDevice(desktop.audio.device);
    }
}

// Opens the default output at 44100 Hz, 16-bit stereo; SDL converts if the hardware wants otherwise.
bool OpenAudioOutput(const char **name)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        QuitSdlIfUnused();
        return false;
    }
    SDL_AudioSpec wanted = {};
    wanted.freq = OUTPUT_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = OUTPUT_CHANNELS;
    wanted.samples = 1024;
    SDL_AudioSpec obtained = {};
    desktop.audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (desktop.audio.device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        QuitSdlIfUnused();
        return false;
    }
    SDL_PauseAudioDevice(desktop.audio.device, 0);
    *name = SDL_GetCurrentAudioDriver();
    return true;
}

// Stops all music and closes the output.
void CloseAudioOutput(void)
{
    StopCurrent();
    SDL_CloseAudioDevice(desktop.audio.device);
    desktop.audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    QuitSdlIfUnused();
}

// Opens the decoder over the file.
BackendMusic *OpenMusic(const char *fileName, unsigned int *frameCount, const char **why)
{
    BackendMusic *music = (BackendMusic *)calloc(1, sizeof(BackendMusic));
    if (music == nullptr)
    {
        *why = "could not be opened: out of memory";
        return nullptr;
    }
    if (!OpenMusicDecoder(&music->decoder, fileName, why))
    {
        free(music);
        return nullptr;
    }
    *frameCount = music->decoder.frameCount;
    return music;
}

// Stops the music if it owns the queue and frees its decoder.
void CloseMusic(BackendMusic *music)
{
    if (music == desktop.audio.current)
    {
        StopCurrent();
    }
    CloseMusicDecoder(&music->decoder);
    free(music);
}

// Rewinds the music and gives it the queue.
void StartMusic(BackendMusic *music, bool)
{
    StopCurrent();
    RewindMusicDecoder(&music->decoder);
    music->playing = true;
    desktop.audio.current = music;
}

// Decodes into the device queue until about QUEUE_TARGET_FRAMES are waiting there.
bool FeedMusic(BackendMusic *music, bool looping)
{
    while (music->playing && music == desktop.audio.current)
    {
        const int queued = (int)(SDL_GetQueuedAudioSize(desktop.audio.device) / BYTES_PER_FRAME);
        if (queued >= QUEUE_TARGET_FRAMES)
        {
            break;
        }
        const int wanted = SDL_min(QUEUE_TARGET_FRAMES - queued, AUDIO_CHUNK_FRAMES);
        const int got = ReadMusicFrames(&music->decoder, desktop.audio.chunk, wanted, looping);
        if (got > 0 &&
            SDL_QueueAudio(desktop.audio.device, desktop.audio.chunk, (Uint32)(got * BYTES_PER_FRAME)) != 0)
        {
            break;
        }
        if (got < wanted)
        {
            music->playing = false; // the end of a pass that does not loop, or nothing decodes
        }
    }
    return music->playing;
}
