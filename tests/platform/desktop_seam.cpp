// desktop_seam.cpp: the tests' reading of the desktop backend's record (desktop_seam.h).

#include "desktop_seam.h"
#include "desktop.h"

SDL_Window *OpenedWindow(void)
{
    return desktop.window.sdl;
}

int QueuedAudioFrames(void)
{
    if (desktop.audio.device == 0)
    {
        return 0;
    }
    return (int)(SDL_GetQueuedAudioSize(desktop.audio.device) / (MUSIC_CHANNELS * sizeof(int16_t)));
}

// SDL's mixing thread takes queued audio only with the device's lock, and the lock nests, so the layer's
// own calls still work on the holding thread.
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

void EmptyAudioQueue(void)
{
    if (desktop.audio.device != 0)
    {
        SDL_ClearQueuedAudio(desktop.audio.device);
    }
}

const MusicDecoder *DecoderOf(Music music)
{
    const BackendMusic *backend = (const BackendMusic *)music.ctxData;
    return backend != nullptr ? &backend->decoder : nullptr;
}

void SetFrameWaitHook(void (*hook)(void))
{
    testSeam.frameWaitBegins = hook;
}
