// screenshot_test.cpp: F12 saves the shown picture as the first free screenshotNNN.png, never over a file.

#include "picture.h"
#include "screenshot.h"
#include "test_support.h"

#include "raylib.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

// Reads a PNG as RGB rows; empty if it is not one.
std::vector<uint8_t> ReadPng(const std::string &path, int *width, int *height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        return rgb;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
    {
        rgb.clear();
        return rgb;
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return rgb;
}

// True if the file exists.
bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

class ScreenshotTest : public InScratchFolder
{
  protected:
    // Works in a fresh directory with a window open.
    void SetUp() override
    {
        InScratchFolder::SetUp();
        dir = folder.string();
        InitWindow(800, 800, "screenshot test");
    }
    // Leaves and removes it.
    void TearDown() override
    {
        CloseWindow();
        InScratchFolder::TearDown();
    }
    std::string dir;
};

} // namespace

// Numbers fill the gaps from 000 up; existing files keep their content.
TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndNeverOverwrites)
{
    WriteFile("screenshot000.png", "mine");
    WriteFile("screenshot002.png", "mine too");
    BeginDrawing();
    ClearBackground(Color{0, 240, 0, 255});
    EndDrawing();
    PushKeyDown(SDLK_F12);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(Exists("screenshot001.png"));
    EXPECT_EQ(ReadFile("screenshot000.png"), "mine");
    EXPECT_EQ(ReadFile("screenshot002.png"), "mine too");
    // Two presses in one frame: two new files.
    PushKeyDown(SDLK_F12);
    PushKeyDown(SDLK_F12);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(Exists("screenshot003.png"));
    EXPECT_TRUE(Exists("screenshot004.png"));
    EXPECT_FALSE(Exists("screenshot005.png"));
    EXPECT_EQ(ReadFile("screenshot002.png"), "mine too");
}

// The PNG holds the picture just shown, pixel for pixel.
TEST_F(ScreenshotTest, HoldsThePictureJustShown)
{
    BeginDrawing();
    ClearBackground(Color{0, 240, 0, 255});
    DrawCircle(0, 0, 30.0f, RED);
    DrawCircle(400, 400, 12.5f, DARKBLUE);
    DrawText("High Score: 7", 500, 10, 20, DARKGRAY);
    PushKeyDown(SDLK_F12);
    EndDrawing();
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgb = ReadPng("screenshot000.png", &width, &height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 800);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Color c = GetPicturePixel(x, y);
            const uint8_t *p = &rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
            mismatches += p[0] != c.r || p[1] != c.g || p[2] != c.b ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(SameRgb(GetPicturePixel(400, 400), DARKBLUE));
}

// A held F12 (key repeat) takes one screenshot, not one per repeat.
TEST_F(ScreenshotTest, KeyRepeatTakesNoMore)
{
    PushKeyDown(SDLK_F12);
    SDL_Event repeat = {};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_F12;
    repeat.key.repeat = 1;
    SDL_PushEvent(&repeat);
    BeginDrawing();
    EndDrawing();
    EXPECT_TRUE(Exists("screenshot000.png"));
    EXPECT_FALSE(Exists("screenshot001.png"));
}

// When all thousand names are taken, nothing is written and nothing is replaced.
TEST_F(ScreenshotTest, AllNumbersTakenWritesNothing)
{
    char name[32];
    for (int n = 0; n < 1000; ++n)
    {
        snprintf(name, sizeof name, "screenshot%03d.png", n);
        WriteFile(name, "x");
    }
    StdoutCapture capture = BeginStdoutCapture();
    EXPECT_EQ(SaveScreenshot(), -1);
    const std::string log = EndStdoutCapture(capture);
    EXPECT_EQ(log.rfind("WARNING: ", 0), 0u) << log;
    EXPECT_EQ(ReadFile("screenshot000.png"), "x");
    EXPECT_EQ(ReadFile("screenshot999.png"), "x");
}

// A file that may grow no larger than a few bytes (as on a full disk): a warning saying why, no file left
// behind, and the game goes on rather than being ended by the system.
TEST_F(ScreenshotTest, AFileThatCannotGrowWarnsAndLeavesNothing)
{
    rlimit unlimited = {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const rlimit small = {100, unlimited.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    StdoutCapture capture = BeginStdoutCapture();
    PushKeyDown(SDLK_F12);
    BeginDrawing();
    EndDrawing();
    const std::string log = EndStdoutCapture(capture);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_NE(log.find("WARNING: SYSTEM: [screenshot000.png] Screenshot could not be written: "),
              std::string::npos)
        << log;
    EXPECT_FALSE(Exists("screenshot000.png"));
    EXPECT_FALSE(WindowShouldClose());
}
