// audio.cpp: the audio calls of raylib.h, over the backend's output and decoder.
//
// The log lines of the contract are said here, for every backend alike; the backend only opens and closes
// its output, and opens, starts, feeds and closes a music. One music sounds at a time: the one started
// last, which alone UpdateMusicStream feeds.

#include "backend.h"

#include "raylib.h"

#include <cstdlib>

// The playback state of one loaded music; Music.stream.buffer points at it.
struct rAudioBuffer
{
    BackendMusic *music; // Music.ctxData points at this
    bool playing;
};

namespace
{

constexpr int MP3_CONTEXT = 1; // Music.ctxType of an MP3 stream

struct Audio
{
    bool open;
    rAudioBuffer *current; // the music started last, if it has not been stopped
    bool musicOffSaid;     // "the music is off" was logged since the last device call
};

Audio audio = {};

// Forgets the music that sounds (the backend stops it itself).
void ForgetCurrent(void)
{
    if (audio.current != nullptr)
    {
        audio.current->playing = false;
        audio.current = nullptr;
    }
}

} // namespace

// Opens the output, or says the game runs silent.
void InitAudioDevice(void)
{
    audio.musicOffSaid = false;
    if (audio.open)
    {
        TraceLog(LOG_WARNING, "AUDIO: Device is already open");
        return;
    }
    const char *name = "";
    audio.open = OpenAudioOutput(&name);
    if (!audio.open)
    {
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        return;
    }
    TraceLog(LOG_INFO, "AUDIO: Device opened: %s, %d Hz, 16-bit stereo", name, OUTPUT_SAMPLE_RATE);
}

// Stops all music and closes the output.
void CloseAudioDevice(void)
{
    audio.musicOffSaid = false;
    if (!audio.open)
    {
        TraceLog(LOG_WARNING, "AUDIO: Device could not be closed, not currently initialized");
        return;
    }
    ForgetCurrent();
    CloseAudioOutput();
    audio.open = false;
    TraceLog(LOG_INFO, "AUDIO: Device closed");
}

// Opens a music for looping playback, or gives the empty stream.
Music LoadMusicStream(const char *fileName)
{
    Music music = {};
    if (!audio.open)
    {
        // Not the file's fault: without a device no music is loaded at all, so say so, once.
        if (!audio.musicOffSaid)
        {
            TraceLog(LOG_WARNING, "AUDIO: No playback device, the music is off");
            audio.musicOffSaid = true;
        }
        return music;
    }
    unsigned int frameCount = 0;
    const char *why = nullptr;
    rAudioBuffer *buffer = (rAudioBuffer *)calloc(1, sizeof(rAudioBuffer));
    if (buffer != nullptr && fileName != nullptr)
    {
        buffer->music = OpenMusic(fileName, &frameCount, &why);
    }
    if (buffer == nullptr || buffer->music == nullptr)
    {
        free(buffer);
        // raylib's own line, which players and scripts know, then what was wrong with the file.
        const char *name = fileName != nullptr ? fileName : "";
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened", name);
        if (why != nullptr)
        {
            TraceLog(LOG_WARNING, "FILEIO: [%s] The file %s", name, why);
        }
        return music;
    }
    music.stream.buffer = buffer;
    music.stream.sampleRate = OUTPUT_SAMPLE_RATE;
    music.stream.sampleSize = 16;
    music.stream.channels = OUTPUT_CHANNELS;
    music.frameCount = frameCount;
    music.looping = true;
    music.ctxType = MP3_CONTEXT;
    music.ctxData = buffer->music;
    TraceLog(LOG_INFO, "FILEIO: [%s] Music file loaded: %u frames", fileName, music.frameCount);
    return music;
}

// Plays the music from its start, stopping any other.
void PlayMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr || !audio.open)
    {
        return;
    }
    ForgetCurrent();
    buffer->playing = true;
    audio.current = buffer;
    StartMusic(buffer->music, music.looping);
    buffer->playing = FeedMusic(buffer->music, music.looping); // sound starts now, not a frame later
}

// Keeps the output fed for the music playing.
void UpdateMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr || !audio.open || buffer != audio.current || !buffer->playing)
    {
        return;
    }
    buffer->playing = FeedMusic(buffer->music, music.looping);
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
        ForgetCurrent();
    }
    CloseMusic(buffer->music);
    free(buffer);
}
