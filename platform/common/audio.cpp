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
};

namespace
{

constexpr int MP3_CONTEXT = 1; // Music.ctxType of an MP3 stream

struct Audio
{
    bool open;
    rAudioBuffer *current; // the one music that sounds: started last, not stopped, not played to its end
    bool musicOffSaid;     // "the music is off" was logged since the last device call
};

Audio audio = {};

// Stops the music that sounds, if any.
void ForgetCurrent(void)
{
    if (audio.current != nullptr)
    {
        audio.current = nullptr;
        SilenceMusic();
    }
}

// Feeds the music that sounds; one that has played to its end no longer does, though what it queued last
// still sounds out.
void FeedCurrent(rAudioBuffer *current, bool looping)
{
    if (!FeedMusic(current->music, looping))
    {
        audio.current = nullptr;
    }
}

// What was wrong with a music file, as it follows "The file " in the log; NULL when nothing is known.
const char *MusicProblemText(MusicRefusal refusal)
{
    switch (refusal.problem)
    {
    case MUSIC_FILE_REFUSED:
        return refusal.fileWhy;
    case MUSIC_NO_NAME:
        return "has no name";
    case MUSIC_NO_MEMORY:
        return "could not be opened: out of memory";
    case MUSIC_NOT_READ:
        return "could not be read";
    case MUSIC_DECODER_FAILED:
        return "could not be decoded: the MP3 decoder did not start";
    case MUSIC_NO_AUDIO_AT_START:
        return "holds no MP3 audio at its start";
    case MUSIC_PROBLEM_UNKNOWN:
        break;
    }
    return nullptr;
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
    MusicRefusal refusal = {MUSIC_PROBLEM_UNKNOWN, nullptr};
    rAudioBuffer *buffer = (rAudioBuffer *)calloc(1, sizeof(rAudioBuffer));
    if (buffer != nullptr && fileName != nullptr)
    {
        buffer->music = OpenMusic(fileName, &frameCount, &refusal);
    }
    if (buffer == nullptr || buffer->music == nullptr)
    {
        if (buffer == nullptr)
        {
            refusal.problem = MUSIC_NO_MEMORY;
        }
        free(buffer);
        // raylib's own line, which players and scripts know, then what was wrong with the file.
        const char *name = fileName != nullptr ? fileName : "";
        const char *why = MusicProblemText(refusal);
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
    audio.current = buffer;
    StartMusic(buffer->music, music.looping);
    FeedCurrent(buffer, music.looping); // sound starts now, not a frame later
}

// Keeps the output fed for the music playing.
void UpdateMusicStream(Music music)
{
    rAudioBuffer *buffer = music.stream.buffer;
    if (buffer == nullptr || !audio.open || buffer != audio.current)
    {
        return;
    }
    FeedCurrent(buffer, music.looping);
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
