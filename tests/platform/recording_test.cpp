// recording_test.cpp: Ctrl+F12 records the picture as an animated GIF, decoded back here with giflib: frames
// kept on a 25 ms wall-clock grid whose delays add up to the recorded time, each frame showing the picture
// of its present exactly, numbered files never overwritten, failures warned about while the game goes on.

#include "desktop_seam.h"
#include "picture.h"
#include "recording.h"
#include "test_support.h"

#include "raylib.h"

#include <SDL.h>
#include <cstdlib>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr Color GREEN_FIELD = {0, 240, 0, 255}; // the game's background
constexpr int64_t MS = 1000000;
constexpr int64_t T0 = 1000 * MS * 1000; // an arbitrary start on the clock the tests drive the recorder with

// A GIF read back: the canvas after each frame (each drawn over the last), and each frame's delay.
struct Decoded
{
    bool ok;
    int width;
    int height;
    std::vector<std::vector<uint32_t>> canvases; // 0x00RRGGBB
    std::vector<int> delays;                     // centiseconds
    std::vector<int> tableSizes;                 // colours in each frame's table
};

// Decodes the whole file with giflib; ok is false if it is no complete GIF.
Decoded DecodeGif(const std::string &path)
{
    Decoded decoded = {};
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
    {
        return decoded;
    }
    decoded.ok = DGifSlurp(gif) == GIF_OK;
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    std::vector<uint32_t> canvas((size_t)gif->SWidth * (size_t)gif->SHeight, 0);
    for (int i = 0; decoded.ok && i < gif->ImageCount; ++i)
    {
        const SavedImage &image = gif->SavedImages[i];
        const GifImageDesc &desc = image.ImageDesc;
        const ColorMapObject *map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control = {};
        DGifSavedExtensionToGCB(gif, i, &control);
        for (int y = 0; y < desc.Height; ++y)
        {
            for (int x = 0; x < desc.Width; ++x)
            {
                const GifColorType c = map->Colors[image.RasterBits[y * desc.Width + x]];
                canvas[(size_t)(desc.Top + y) * (size_t)gif->SWidth + (size_t)(desc.Left + x)] =
                    (uint32_t)c.Red << 16 | (uint32_t)c.Green << 8 | c.Blue;
            }
        }
        decoded.canvases.push_back(canvas);
        decoded.delays.push_back(control.DelayTime);
        decoded.tableSizes.push_back(map->ColorCount);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// The picture's pixels, 0x00RRGGBB, row after row.
std::vector<uint32_t> PictureCopy(void)
{
    const PictureView view = GetPictureView();
    std::vector<uint32_t> copy;
    for (int y = 0; y < view.height; ++y)
    {
        copy.insert(copy.end(), view.pixels + y * view.pitch, view.pixels + y * view.pitch + view.width);
    }
    return copy;
}

// How many pixels of two pictures differ.
int Mismatches(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    if (a.size() != b.size())
    {
        return -1;
    }
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// Draws frame `frame` of a small scene like the game's: the score, a disc that follows a path, a hazard
// that flies across and leaves.
void DrawScene(int frame)
{
    BeginDrawing();
    ClearBackground(GREEN_FIELD);
    char score[16];
    snprintf(score, sizeof score, "%d", frame / 8);
    DrawText(score, 10, 10, 20, DARKGRAY);
    DrawCircle(40 + frame % 90, 60 + frame % 37, 20.0f, DARKBLUE);
    DrawCircle(-20 + 3 * frame, 100, 12.0f, RED);
}

// Queues a press of F12 with the given modifier keys held.
void PushF12(Uint16 mod, bool repeat = false)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = SDLK_F12;
    event.key.keysym.scancode = SDL_SCANCODE_F12;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

// True if the file exists.
bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

class RecordingTest : public InScratchFolder
{
  protected:
    // Works in a fresh directory with a small window open and no pacing.
    void SetUp() override
    {
        InScratchFolder::SetUp();
        dir = folder.string();
        SetTargetFPS(0);
        InitWindow(320, 240, "recording test");
    }
    // Leaves and removes it.
    void TearDown() override
    {
        CloseWindow();
        EXPECT_FALSE(IsRecording());
        InScratchFolder::TearDown();
    }
    std::string dir;
};

struct SamplingCase
{
    const char *name;
    int presents;
    int64_t periodNs;
    bool lateWakeUps; // presents up to 1.5 ms after their time
    int stallAfter;   // the presents after this one come stallNs later (-1: no stall)
    int64_t stallNs;
    bool still;              // nothing changes after the first present
    int64_t stopAfterNs;     // the stop, after the last present's time (after the start with no presents)
    int frames;              // expected
    int totalCs;             // expected sum of the delays
    std::vector<int> delays; // expected, when not empty
};

// 2, 3, 2, 3, ...: the delays of frames kept every 25 ms.
std::vector<int> Alternating(int count)
{
    std::vector<int> delays;
    for (int i = 0; i < count; ++i)
    {
        delays.push_back(i % 2 == 0 ? 2 : 3);
    }
    return delays;
}

const SamplingCase SAMPLING_CASES[] = {
    {"240 fps for a second: every 6th frame", 240, 1000 * MS / 240, false, -1, 0, false, 1000 * MS / 240, 40,
     100, Alternating(40)},
    {"240 fps, late wake-ups", 240, 1000 * MS / 240, true, -1, 0, false, 1000 * MS / 240, 40, 100,
     Alternating(40)},
    {"60 fps", 60, 1000 * MS / 60, false, -1, 0, false, 1000 * MS / 60, 40, 100, {}},
    {"30 fps: every frame", 30, 1000 * MS / 30, false, -1, 0, false, 1000 * MS / 30, 30, 100, {}},
    {"a 200 ms stall lengthens one frame",
     240,
     1000 * MS / 240,
     false,
     100,
     200 * MS,
     false,
     1000 * MS / 240,
     41,
     120,
     {}},
    {"a still scene: one frame lasts",
     240,
     1000 * MS / 240,
     false,
     -1,
     0,
     true,
     1000 * MS / 240,
     1,
     100,
     {100}},
    {"stopped 3 ms after a kept frame: a last delay of 2",
     7,
     1000 * MS / 240,
     false,
     -1,
     0,
     false,
     3 * MS,
     2,
     4,
     {2, 2}},
    {"stopped before any present: the picture as it is", 0, 0, false, -1, 0, false, 0, 1, 2, {2}},
};

} // namespace

// Frames are kept on a 25 ms grid of wall time; their delays add up to the recorded time.
TEST_F(RecordingTest, SamplesOnTheClockAndDelaysAddUpToTheWallTime)
{
    for (const SamplingCase &c : SAMPLING_CASES)
    {
        SCOPED_TRACE(c.name);
        ToggleRecording(T0 - MS);
        ASSERT_TRUE(IsRecording());
        int64_t lastNs = T0;
        for (int k = 0; k < c.presents; ++k)
        {
            DrawScene(c.still ? 0 : k);
            lastNs = T0 + k * c.periodNs + (c.lateWakeUps ? (k * 7 % 4) * MS / 2 : 0) +
                     (c.stallAfter >= 0 && k > c.stallAfter ? c.stallNs : 0);
            RecordPresentedFrame(lastNs);
        }
        ToggleRecording(lastNs + c.stopAfterNs);
        ASSERT_FALSE(IsRecording());
        const Decoded gif = DecodeGif("screenrec000.gif");
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ((int)gif.delays.size(), c.frames);
        EXPECT_EQ(std::accumulate(gif.delays.begin(), gif.delays.end(), 0), c.totalCs);
        for (int delay : gif.delays)
        {
            EXPECT_GE(delay, 2);
        }
        if (!c.delays.empty())
        {
            EXPECT_EQ(gif.delays, c.delays);
        }
        ASSERT_EQ(unlink("screenrec000.gif"), 0);
    }
}

// Each frame stores only what changed, yet shows exactly the picture of the present it was kept at.
TEST_F(RecordingTest, EveryFrameShowsItsPresentExactly)
{
    std::vector<std::vector<uint32_t>> kept;
    ToggleRecording(T0);
    for (int k = 0; k < 120; ++k)
    {
        DrawScene(k);
        RecordPresentedFrame(T0 + k * 1000 * MS / 240);
        if (k % 6 == 0)
        {
            kept.push_back(PictureCopy());
        }
    }
    ToggleRecording(T0 + 120 * 1000 * MS / 240);
    const Decoded gif = DecodeGif("screenrec000.gif");
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    ASSERT_EQ(gif.canvases.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(Mismatches(gif.canvases[i], kept[i]), 0) << "frame " << i;
        EXPECT_LE(gif.tableSizes[i], 8) << "frame " << i; // a table of the few colours present
    }
}

// More than 256 colours: a fixed table, dithered within a level of each colour; exact again after.
TEST_F(RecordingTest, ManyColoursAreDitheredThenExactAgain)
{
    BeginDrawing();
    ClearBackground(GREEN_FIELD);
    const PictureView view = GetPictureView();
    for (int y = 0; y < 200; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            view.pixels[y * view.pitch + x] = (uint32_t)x << 16 | (uint32_t)y << 8 | (uint32_t)((x + y) / 2);
        }
    }
    MarkPictureDrawn(0, 0, 256, 200);
    const std::vector<uint32_t> gradient = PictureCopy();
    ToggleRecording(T0);
    RecordPresentedFrame(T0);
    DrawScene(0);
    RecordPresentedFrame(T0 + 25 * MS);
    ToggleRecording(T0 + 50 * MS);

    const Decoded gif = DecodeGif("screenrec000.gif");
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.canvases.size(), 2u);
    EXPECT_EQ(gif.tableSizes[0], 256);
    int farOff = 0;
    for (size_t i = 0; i < gradient.size(); ++i)
    {
        for (int shift : {16, 8, 0})
        {
            const int want = (int)(gradient[i] >> shift & 0xFF);
            const int got = (int)(gif.canvases[0][i] >> shift & 0xFF);
            farOff += abs(want - got) >= 255 / 5 ? 1 : 0; // beyond one step of the coarsest channel
        }
    }
    EXPECT_EQ(farOff, 0);
    EXPECT_EQ(Mismatches(gif.canvases[1], PictureCopy()), 0);
}

// Presenting and recording each see every change, whichever takes its rectangles first.
TEST_F(RecordingTest, PresentingAndRecordingTrackChangesApart)
{
    const PictureRect *rects = nullptr;
    TakeChangedRects(PRESENT_READER, &rects);
    TakeChangedRects(RECORDING_READER, &rects);
    DrawCircle(100, 100, 5.0f, RED);
    EXPECT_GT(TakeChangedRects(PRESENT_READER, &rects), 0);
    EXPECT_GT(TakeChangedRects(RECORDING_READER, &rects), 0);
    EXPECT_EQ(TakeChangedRects(PRESENT_READER, &rects), 0);
    DrawCircle(200, 100, 5.0f, RED);
    EXPECT_GT(TakeChangedRects(RECORDING_READER, &rects), 0);
    EXPECT_GT(TakeChangedRects(PRESENT_READER, &rects), 0);
    EXPECT_EQ(TakeChangedRects(RECORDING_READER, &rects), 0);
}

struct KeyCase
{
    const char *name;
    Uint16 mod;
    bool repeat;
    bool records;     // a recording starts
    bool screenshots; // a screenshot is taken
};

const KeyCase KEY_CASES[] = {
    {"left Ctrl", KMOD_LCTRL, false, true, false},
    {"right Ctrl", KMOD_RCTRL, false, true, false},
    {"Ctrl and Shift", KMOD_LCTRL | KMOD_LSHIFT, false, true, false},
    {"F12 alone", KMOD_NONE, false, false, true},
    {"Shift", KMOD_LSHIFT, false, false, true},
    {"a held Ctrl+F12 repeating", KMOD_LCTRL, true, false, false},
};

// Ctrl+F12 with either Ctrl starts and ends a recording; F12 without Ctrl still takes a screenshot.
TEST_F(RecordingTest, CtrlF12TogglesAndF12AloneTakesAScreenshot)
{
    for (const KeyCase &c : KEY_CASES)
    {
        SCOPED_TRACE(c.name);
        PushF12(c.mod, c.repeat);
        DrawScene(0);
        EndDrawing();
        EXPECT_EQ(IsRecording(), c.records);
        EXPECT_EQ(Exists("screenshot000.png"), c.screenshots);
        PushF12(c.mod, c.repeat);
        DrawScene(1);
        EndDrawing();
        EXPECT_FALSE(IsRecording());
        EXPECT_EQ(Exists("screenrec000.gif"), c.records);
        EXPECT_EQ(DecodeGif("screenrec000.gif").ok, c.records);
        unlink("screenrec000.gif");
        unlink("screenshot000.png");
        unlink("screenshot001.png");
    }
}

// Through the keys, in a window the game's size: an existing recording is left alone, a screenshot on the
// way does not disturb the recording, and the last frame is the picture at the stop.
TEST_F(RecordingTest, RecordsThroughTheKeysNextToAnExistingFile)
{
    CloseWindow();
    InitWindow(800, 800, "recording test");
    ASSERT_TRUE(WriteFile("screenrec000.gif", "mine"));
    StdoutCapture capture = BeginStdoutCapture();
    PushF12(KMOD_LCTRL);
    DrawScene(0);
    EndDrawing();
    for (int k = 1; k <= 12; ++k)
    {
        if (k == 6)
        {
            PushF12(KMOD_NONE);
        }
        DrawScene(k);
        EndDrawing();
        SDL_Delay(5);
        EXPECT_TRUE(IsRecording());
    }
    SDL_Delay(30); // the last picture is shown into a new 25 ms slot, so it is kept
    DrawScene(12);
    EndDrawing();
    PushF12(KMOD_RCTRL);
    DrawScene(12);
    EndDrawing();
    const std::string log = EndStdoutCapture(capture);
    EXPECT_FALSE(IsRecording());
    EXPECT_NE(log.find("INFO: SYSTEM: [screenrec001.gif] Recording started"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: SYSTEM: [screenrec001.gif] Recording finished"), std::string::npos) << log;
    EXPECT_EQ(ReadFile("screenrec000.gif"), "mine");
    EXPECT_TRUE(Exists("screenshot000.png"));
    const Decoded gif = DecodeGif("screenrec001.gif");
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, 800);
    EXPECT_EQ(gif.height, 800);
    ASSERT_GE(gif.canvases.size(), 2u);
    EXPECT_EQ(Mismatches(gif.canvases.back(), PictureCopy()), 0);
}

// Closing the window while recording finishes the file properly.
TEST_F(RecordingTest, ClosingTheWindowFinishesTheFile)
{
    PushF12(KMOD_LCTRL);
    for (int k = 0; k < 5; ++k)
    {
        DrawScene(k);
        EndDrawing();
    }
    ASSERT_TRUE(IsRecording());
    StdoutCapture capture = BeginStdoutCapture();
    CloseWindow();
    const std::string log = EndStdoutCapture(capture);
    EXPECT_FALSE(IsRecording());
    EXPECT_NE(log.find("INFO: SYSTEM: [screenrec000.gif] Recording finished"), std::string::npos) << log;
    EXPECT_TRUE(DecodeGif("screenrec000.gif").ok);
    InitWindow(320, 240, "recording test");
}

// The blinking mark shows in the window while recording, never in the recording, and goes with it.
TEST_F(RecordingTest, MarkShowsInTheWindowButNotInTheRecording)
{
    SDL_Surface *surface = SDL_GetWindowSurface(OpenedWindow());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const int x = 320 - 16;
    const int y = 240 - 16;
    auto shownRed = [&]()
    {
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        SDL_GetRGB(((const Uint32 *)surface->pixels)[y * surface->pitch / 4 + x], surface->format, &r, &g,
                   &b);
        return r == 255 && g == 32 && b == 32;
    };
    PushF12(KMOD_LCTRL);
    DrawScene(0);
    EndDrawing();
    bool seen = false;
    for (int tries = 0; tries < 300 && !seen; ++tries) // lit for half of every second
    {
        DrawScene(0);
        EndDrawing();
        seen = shownRed();
        SDL_Delay(10);
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(SameRgb(GetPicturePixel(x, y), GREEN_FIELD));
    PushF12(KMOD_LCTRL);
    DrawScene(0);
    EndDrawing();
    DrawScene(0);
    EndDrawing();
    EXPECT_FALSE(shownRed());
    const Decoded gif = DecodeGif("screenrec000.gif");
    ASSERT_TRUE(gif.ok);
    for (const std::vector<uint32_t> &canvas : gif.canvases)
    {
        EXPECT_EQ(canvas[(size_t)y * 320 + x], PackColor(GREEN_FIELD));
    }
}

struct RefusalCase
{
    const char *name;
    void (*prepare)(void);
    const char *warning; // in the WARNING line
};

const RefusalCase REFUSAL_CASES[] = {
    {"the folder is gone",
     []
     {
         ASSERT_EQ(mkdir("gone", 0755), 0);
         ASSERT_EQ(chdir("gone"), 0);
         ASSERT_EQ(rmdir("../gone"), 0);
     },
     "[screenrec000.gif] Recording could not be created: No such file or directory"},
    {"every number is taken",
     []
     {
         char name[32];
         for (int n = 0; n < 1000; ++n)
         {
             snprintf(name, sizeof name, "screenrec%03d.gif", n);
             ASSERT_TRUE(WriteFile(name, "x"));
         }
     },
     "Recording not started: screenrec000.gif to screenrec999.gif all exist"},
    {"the file may grow no larger (a full disk): the write fails, the game is not ended",
     []
     {
         const rlimit small = {3000, RLIM_INFINITY};
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
     },
     "[screenrec000.gif] Recording stopped, the file could not be written: File too large"},
};

// A file that cannot be made or written: a warning says why, no broken file stays, the game goes on.
TEST_F(RecordingTest, RefusedFileWarnsAndTheGameGoesOn)
{
    for (const RefusalCase &c : REFUSAL_CASES)
    {
        SCOPED_TRACE(c.name);
        const std::string caseFolder = dir + "/" + std::to_string(&c - REFUSAL_CASES);
        ASSERT_EQ(mkdir(caseFolder.c_str(), 0755), 0);
        ASSERT_EQ(chdir(caseFolder.c_str()), 0);
        rlimit unlimited = {};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        c.prepare();
        StdoutCapture capture = BeginStdoutCapture();
        ToggleRecording(T0);
        for (int k = 0; k < 60 && IsRecording(); ++k)
        {
            // Many colours in many places: frames too big for the small file.
            DrawScene(k);
            for (int i = 0; i < 40; ++i)
            {
                DrawCircle((k * 37 + i * 53) % 320, (k * 11 + i * 29) % 240, 9.0f,
                           Color{(unsigned char)(i * 6), (unsigned char)(k * 4), 128, 255});
            }
            RecordPresentedFrame(T0 + k * 25 * MS);
        }
        StopRecording(T0 + 60 * 25 * MS);
        const std::string log = EndStdoutCapture(capture);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_FALSE(IsRecording());
        EXPECT_NE(log.find(std::string("WARNING: SYSTEM: ") + c.warning), std::string::npos) << log;
        EXPECT_EQ(log.find("Recording finished"), std::string::npos) << log;
        EXPECT_FALSE(Exists("screenrec000.gif") && ReadFile("screenrec000.gif") != "x"); // none, or not ours
        DrawScene(1);
        EndDrawing(); // the game goes on
        EXPECT_FALSE(WindowShouldClose());
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
}
