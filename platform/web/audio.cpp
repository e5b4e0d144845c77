// audio.cpp: music through the browser's WebAudio, beneath common/audio.cpp; the page's side is audio.js.
//
// The browser decodes the whole MP3 and plays it from memory, so UpdateMusicStream has nothing to refill.
// Decoding runs in the background: LoadMusicStream returns at once and the music starts when it is ready.
// The audio context starts suspended until the player's first gesture, and a page that is hidden or gets
// no animation frames suspends it too, as a minimised desktop window stops feeding its sound.
//
// Looping without a seam needs one pass of exactly the composed audio: the LAME tag tells its length and
// the encoder's delay, and when the browser's decoder has kept the delay and padding they are cut off here.

#include "backend.h"
#include "mp3_gapless.h"
#include "page.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

// One loaded music, as the page knows it.
struct BackendMusic
{
    int id;       // the page's handle of the decoded music
    bool looping; // as last handed to the page
};

// clang-format off
// The page's side is audio.js.
EM_JS(int, OpenAudioContext, (int sampleRate), {
    return KorvandelAudio.open(sampleRate) ? 1 : 0;
});

EM_JS(void, CloseAudioContext, (), {
    KorvandelAudio.close();
});

// Hands the page a copy of the file's bytes to decode, and the pass to keep of what it decodes.
EM_JS(void, DecodeMusic, (int id, const uint8_t *bytes, int size, const char *name, double samples,
                          double skip, int fileRate), {
    KorvandelAudio.decode(id, HEAPU8.slice(bytes, bytes + size), UTF8ToString(name), samples, skip, fileRate);
});

EM_JS(void, PlayMusicInPage, (int id), {
    KorvandelAudio.play(id);
});

EM_JS(void, SetMusicLoopingInPage, (int id, bool looping), {
    KorvandelAudio.setLooping(id, looping);
});

EM_JS(void, ForgetMusicInPage, (int id), {
    KorvandelAudio.forget(id);
});
// clang-format on

namespace
{

// Reads a whole regular, non-empty file into memory; NULL otherwise. The caller frees it.
uint8_t *ReadWholeFile(const char *fileName, size_t *size)
{
    FILE *file = fopen(fileName, "rb");
    if (file == nullptr)
    {
        return nullptr;
    }
    struct stat info = {};
    uint8_t *data = nullptr;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
        *size = (size_t)info.st_size;
        data = (uint8_t *)malloc(*size);
        if (data != nullptr && fread(data, 1, *size, file) != *size)
        {
            free(data);
            data = nullptr;
        }
    }
    fclose(file);
    return data;
}

} // namespace

// Opens the page's audio context (suspended until the player's first gesture).
bool OpenAudioOutput(const char **name)
{
    page.audio.open = OpenAudioContext(OUTPUT_SAMPLE_RATE) != 0;
    *name = "WebAudio (sound starts with the first click)";
    return page.audio.open;
}

// Closes the audio context, and with it every music.
void CloseAudioOutput(void)
{
    CloseAudioContext();
    page.audio.open = false;
}

// Reads the file and its gapless figures, and hands its bytes to the browser to decode.
BackendMusic *OpenMusic(const char *fileName, unsigned int *frameCount, MusicRefusal *refusal)
{
    size_t size = 0;
    uint8_t *data = ReadWholeFile(fileName, &size);
    Mp3Gapless gapless = {};
    BackendMusic *music = nullptr;
    if (data != nullptr && ReadMp3Gapless(data, size, &gapless))
    {
        music = (BackendMusic *)calloc(1, sizeof(BackendMusic));
    }
    if (music == nullptr)
    {
        refusal->problem = data == nullptr ? MUSIC_NOT_READ : MUSIC_NO_AUDIO_AT_START;
        free(data);
        return nullptr;
    }
    music->id = page.audio.nextMusicId++;
    music->looping = true;
    const int64_t samples = Mp3GaplessSamples(&gapless);
    const int64_t skip = gapless.hasLameTag ? gapless.encoderDelay + MP3_DECODER_DELAY : 0;
    DecodeMusic(music->id, data, (int)size, fileName, gapless.hasLameTag ? (double)samples : 0.0,
                (double)skip, gapless.sampleRate);
    free(data); // the page took its own copy
    *frameCount = (unsigned int)(samples * OUTPUT_SAMPLE_RATE / gapless.sampleRate);
    return music;
}

// Stops the music and lets the page drop its audio.
void CloseMusic(BackendMusic *music)
{
    if (page.audio.open)
    {
        ForgetMusicInPage(music->id);
    }
    free(music);
}

// Starts the music from its beginning (once decoded and once sound is allowed); the page stops the others.
void StartMusic(BackendMusic *music, bool looping)
{
    FeedMusic(music, looping);
    PlayMusicInPage(music->id);
}

// The page stops a music as it forgets it (CloseMusic follows), and the others as one starts.
void SilenceMusic(void) {}

// The browser plays from memory; only a change of the looping flag has to reach it.
bool FeedMusic(BackendMusic *music, bool looping)
{
    if (music->looping != looping)
    {
        music->looping = looping;
        SetMusicLoopingInPage(music->id, looping);
    }
    return true;
}
