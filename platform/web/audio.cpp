// audio.cpp: music through the browser's WebAudio, beneath common/audio.cpp.
//
// The browser decodes the whole MP3 and plays it from memory, so UpdateMusicStream has nothing to refill.
// Decoding runs in the background: LoadMusicStream returns at once and the music starts when it is ready.
// Browsers allow no sound before the player's first gesture, so the audio context starts suspended and
// the first click on the page resumes it. A page that is hidden or gets no animation frames suspends it
// too, as a minimised desktop window stops feeding its sound.
//
// Looping without a seam needs one pass of exactly the composed audio: the LAME tag tells its length and
// the encoder's delay, and when the browser's decoder has kept the delay and padding they are cut off here.

#include "backend.h"
#include "mp3_gapless.h"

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

namespace
{

bool deviceOpen = false;
int nextMusicId = 1;

} // namespace

// clang-format off
EM_JS(int, OpenAudioContext, (int sampleRate), {
    const STALL_MS = 125; // the music stops within two to three of these after the last animation frame
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
        return 0;
    }
    let context;
    try {
        context = new Context({sampleRate: sampleRate});
    } catch (error) {
        return 0;
    }
    // Held until the player's first gesture even where the browser would allow sound at once, so the
    // music always starts with the first click.
    context.suspend();
    const audio = {context: context, gestured: false, music: {}, playing: 0};
    Module["korvandelAudio"] = audio;
    // Plays the music's one pass from its start, looping unless told otherwise.
    audio.start = (id) => {
        const music = audio.music[id];
        if (music.source) {
            music.source.stop();
        }
        const source = context.createBufferSource();
        source.buffer = music.buffer;
        source.loop = music.loop;
        source.connect(context.destination);
        source.start();
        music.source = source;
    };
    // The first click or tap unlocks sound (a touch counts as a gesture only when the finger lifts). The
    // music stands still while the game does: while the page is hidden, and while it gets no animation
    // frames, as behind another tab where the browser does not call it hidden. Suspending the context
    // holds its clock, so the music goes on where it was. The odd animation frame a page behind another
    // still gets does not count: frames come steadily again when two arrive within a stall's time.
    let lastFrame = performance.now();
    let frameGap = 0;
    const still = () =>
        document.hidden || performance.now() - lastFrame > 2 * STALL_MS || frameGap > STALL_MS;
    const resume = () => {
        if (audio.gestured && !still() && context.state === "suspended") {
            context.resume();
        }
    };
    const pause = () => {
        if (still() && context.state === "running") {
            context.suspend();
        }
    };
    const gesture = () => {
        audio.gestured = true;
        resume();
    };
    const watch = setInterval(pause, STALL_MS);
    const frame = () => {
        if (Module["korvandelAudio"] !== audio) {
            clearInterval(watch); // the device was closed
            return;
        }
        frameGap = performance.now() - lastFrame;
        lastFrame += frameGap;
        resume();
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    window.addEventListener("pointerdown", gesture, true);
    window.addEventListener("pointerup", gesture, true);
    document.addEventListener("visibilitychange", () => {
        pause();
        resume();
    });
    return 1;
});

EM_JS(void, CloseAudioContext, (), {
    const audio = Module["korvandelAudio"];
    if (audio) {
        audio.context.close();
        Module["korvandelAudio"] = null;
    }
});

// Starts decoding; when done, keeps one pass of `samples` frames at the file's `fileRate` (the decoder's
// output trimmed by `skip` frames in front when it kept the encoder's delay), and starts it if asked to.
EM_JS(void, DecodeMusic, (int id, const uint8_t *bytes, int size, const char *name, double samples,
                          double skip, int fileRate), {
    const audio = Module["korvandelAudio"];
    const fileName = UTF8ToString(name);
    const entry = {buffer: null, source: null, wanted: false, loop: true};
    audio.music[id] = entry;
    const data = HEAPU8.slice(bytes, bytes + size).buffer;
    audio.context.decodeAudioData(data).then((decoded) => {
        const ratio = decoded.sampleRate / fileRate;
        const pass = Math.round(samples * ratio);
        // More than the pass: a decoder that kept the delay has at least that much extra in front;
        // one that cut the delay but kept the padding has the extra only at the end.
        const start = decoded.length - pass >= Math.round(skip * ratio) ? Math.round(skip * ratio) : 0;
        let buffer = decoded;
        if (pass > 0 && decoded.length > pass) {
            buffer = audio.context.createBuffer(decoded.numberOfChannels, pass, decoded.sampleRate);
            for (let channel = 0; channel < decoded.numberOfChannels; channel++) {
                buffer.copyToChannel(decoded.getChannelData(channel).subarray(start, start + pass), channel);
            }
        }
        entry.buffer = buffer;
        entry.decodedLength = decoded.length;
        if (entry.wanted) {
            audio.start(id);
        }
    }, (error) => {
        console.warn("WARNING: FILEIO: [" + fileName + "] Music file could not be decoded: " + error);
    });
});

EM_JS(void, PlayMusicInPage, (int id), {
    const audio = Module["korvandelAudio"];
    for (const other in audio.music) {
        const music = audio.music[other];
        music.wanted = false;
        if (music.source) {
            music.source.stop();
            music.source = null;
        }
    }
    const music = audio.music[id];
    music.wanted = true;
    audio.playing = id;
    if (music.buffer) {
        audio.start(id);
    }
});

EM_JS(void, SetMusicLoopingInPage, (int id, bool looping), {
    const music = Module["korvandelAudio"].music[id];
    music.loop = looping;
    if (music.source) {
        music.source.loop = looping;
    }
});

EM_JS(void, ForgetMusicInPage, (int id), {
    const audio = Module["korvandelAudio"];
    const music = audio.music[id];
    if (music && music.source) {
        music.source.stop();
    }
    delete audio.music[id];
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
    deviceOpen = OpenAudioContext(OUTPUT_SAMPLE_RATE) != 0;
    *name = "WebAudio (sound starts with the first click)";
    return deviceOpen;
}

// Closes the audio context, and with it every music.
void CloseAudioOutput(void)
{
    CloseAudioContext();
    deviceOpen = false;
}

// Reads the file and its gapless figures, and hands its bytes to the browser to decode.
BackendMusic *OpenMusic(const char *fileName, unsigned int *frameCount, const char **why)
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
        *why = data == nullptr ? "could not be read" : "holds no MP3 audio at its start";
        free(data);
        return nullptr;
    }
    music->id = nextMusicId++;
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
    if (deviceOpen)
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
