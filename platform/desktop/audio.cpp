// audio.cpp: the desktop's audio output and streamed music, beneath common/audio.cpp.
//
// SDL's device pulls from a queue that FeedMusic tops up, on the game's own thread, to about 100 ms: the
// device never waits on the decoder, and a late frame (up to ~100 ms) does not starve it. The mixing thread
// of SDL only ever touches that queue.

#include "backend.h"
#include "desktop.h"
#include "music_decoder.h"

#include <SDL.h>
#include <cstdlib>

namespace
{

static_assert(MUSIC_SAMPLE_RATE == OUTPUT_SAMPLE_RATE && MUSIC_CHANNELS == OUTPUT_CHANNELS,
              "the decoder writes the output's format");

constexpr int QUEUE_TARGET_FRAMES = MUSIC_SAMPLE_RATE / 10; // ~100 ms kept queued
constexpr int BYTES_PER_FRAME = MUSIC_CHANNELS * 2;

// Empties the device queue: what was queued never sounds.
void ClearQueue(void)
{
    if (desktop.audio.device != 0)
    {
        SDL_ClearQueuedAudio(desktop.audio.device);
    }
}

} // namespace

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
    ClearQueue();
    SDL_CloseAudioDevice(desktop.audio.device);
    desktop.audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    QuitSdlIfUnused();
}

// Opens the decoder over the file.
BackendMusic *OpenMusic(const char *fileName, unsigned int *frameCount, MusicRefusal *refusal)
{
    BackendMusic *music = (BackendMusic *)calloc(1, sizeof(BackendMusic));
    if (music == nullptr)
    {
        refusal->problem = MUSIC_NO_MEMORY;
        return nullptr;
    }
    if (!OpenMusicDecoder(&music->decoder, fileName, refusal))
    {
        free(music);
        return nullptr;
    }
    *frameCount = music->decoder.frameCount;
    return music;
}

// Frees the music's decoder.
void CloseMusic(BackendMusic *music)
{
    CloseMusicDecoder(&music->decoder);
    free(music);
}

// Drops what the music before had queued, and rewinds this one.
void StartMusic(BackendMusic *music, bool)
{
    ClearQueue();
    RewindMusicDecoder(&music->decoder);
}

// Drops what is queued.
void SilenceMusic(void)
{
    ClearQueue();
}

// Decodes into the device queue until about QUEUE_TARGET_FRAMES are waiting there.
bool FeedMusic(BackendMusic *music, bool looping)
{
    for (;;)
    {
        const int queued = (int)(SDL_GetQueuedAudioSize(desktop.audio.device) / BYTES_PER_FRAME);
        if (queued >= QUEUE_TARGET_FRAMES)
        {
            return true;
        }
        const int wanted = SDL_min(QUEUE_TARGET_FRAMES - queued, AUDIO_CHUNK_FRAMES);
        const int got = ReadMusicFrames(&music->decoder, desktop.audio.chunk, wanted, looping);
        if (got > 0 &&
            SDL_QueueAudio(desktop.audio.device, desktop.audio.chunk, (Uint32)(got * BYTES_PER_FRAME)) != 0)
        {
            return true; // the queue refused it: tried again at the next update
        }
        if (got < wanted)
        {
            return false; // the end of a pass that does not loop, or nothing decodes
        }
    }
}
