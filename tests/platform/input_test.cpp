// input_test.cpp: input gathered in EndDrawing only, after the frame's wait; presses latched once; Escape
// and quit close.

#include "desktop_seam.h"
#include "test_support.h"

#include "raylib.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{

class InputTest : public testing::Test
{
  protected:
    // A fresh window per test, so the close flag and input start clear.
    void SetUp() override
    {
        InitWindow(800, 800, "input test");
    }
    // Closes it.
    void TearDown() override
    {
        CloseWindow();
    }
};

// Ends one frame with nothing drawn.
void Frame(void)
{
    BeginDrawing();
    EndDrawing();
}

struct CloseCase
{
    const char *name;
    void (*push)(void);
};

const CloseCase CLOSE_CASES[] = {
    {"Escape", [] { PushKeyDown(SDLK_ESCAPE); }},
    {"SDL_QUIT", [] { PushEventType(SDL_QUIT); }},
    {"close button", [] { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }},
};

struct WaitCase
{
    const char *name;
    void (*push)(void); // what arrives while the frame waits
    bool (*seen)(void); // whether the frame right after sees it
};

const WaitCase WAIT_CASES[] = {
    {"cursor moved", [] { PushMouseMotion(321, 654); },
     [] { return GetMousePosition().x == 321.0f && GetMousePosition().y == 654.0f; }},
    {"click",
     []
     {
         PushMouseButton(SDL_BUTTON_LEFT, true);
         PushMouseButton(SDL_BUTTON_LEFT, false);
     },
     [] { return IsMouseButtonPressed(MOUSE_BUTTON_LEFT); }},
    {"Escape", [] { PushKeyDown(SDLK_ESCAPE); }, [] { return WindowShouldClose(); }},
};

const WaitCase *waitingCase = nullptr; // what the wait hook pushes, once

// Pushes the current case's events the first time a frame waits.
void PushWhileWaiting(void)
{
    if (waitingCase != nullptr)
    {
        waitingCase->push();
        waitingCase = nullptr;
    }
}

} // namespace

// Each close request is seen only after EndDrawing gathers it, and then for good.
TEST_F(InputTest, CloseRequestsEndTheLoop)
{
    for (const CloseCase &c : CLOSE_CASES)
    {
        SCOPED_TRACE(c.name);
        CloseWindow();
        InitWindow(800, 800, "input test");
        Frame();
        EXPECT_FALSE(WindowShouldClose());
        c.push();
        EXPECT_FALSE(WindowShouldClose()); // not gathered yet
        int frames = 0;
        while (!WindowShouldClose() && frames < 10)
        {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, 1);
        Frame();
        EXPECT_TRUE(WindowShouldClose());
    }
}

// Input that arrives while EndDrawing waits for the deadline is already seen by the next frame.
TEST_F(InputTest, InputArrivingDuringTheWaitReachesTheNextFrame)
{
    SetFrameWaitHook(PushWhileWaiting);
    for (const WaitCase &c : WAIT_CASES)
    {
        SCOPED_TRACE(c.name);
        CloseWindow();
        InitWindow(800, 800, "input test");
        Frame();
        EXPECT_FALSE(c.seen());
        waitingCase = &c;
        Frame();
        EXPECT_EQ(waitingCase, nullptr); // the frame did wait
        EXPECT_TRUE(c.seen());
    }
    SetFrameWaitHook(nullptr);
}

// Other keys do not close the window.
TEST_F(InputTest, OtherKeysDoNotClose)
{
    PushKeyDown(SDLK_SPACE);
    PushKeyDown(SDLK_q);
    Frame();
    EXPECT_FALSE(WindowShouldClose());
}

struct PressCase
{
    const char *name;
    int downs;    // press and release pairs within the frame
    bool holdOn;  // a last press without its release
    bool pressed; // what the next frame sees
};

const PressCase PRESS_CASES[] = {
    {"nothing", 0, false, false},
    {"press and release in one frame", 1, false, true},
    {"two clicks in one frame", 2, false, true},
    {"press held", 0, true, true},
};

// A press counts in the frame after it, once, however it was released.
TEST_F(InputTest, PressesCountOnceInTheNextFrame)
{
    for (const PressCase &c : PRESS_CASES)
    {
        SCOPED_TRACE(c.name);
        Frame();
        for (int i = 0; i < c.downs; ++i)
        {
            PushMouseButton(SDL_BUTTON_LEFT, true);
            PushMouseButton(SDL_BUTTON_LEFT, false);
        }
        if (c.holdOn)
        {
            PushMouseButton(SDL_BUTTON_LEFT, true);
        }
        EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT)); // not gathered yet
        Frame();
        EXPECT_EQ(IsMouseButtonPressed(MOUSE_BUTTON_LEFT), c.pressed);
        EXPECT_EQ(IsMouseButtonPressed(MOUSE_BUTTON_LEFT), c.pressed); // asking again changes nothing
        Frame();
        EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT)); // once per press
        if (c.holdOn)
        {
            PushMouseButton(SDL_BUTTON_LEFT, false);
            Frame();
            EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT)); // a release is no press
        }
    }
}

// Buttons are told apart; unknown button numbers are never pressed.
TEST_F(InputTest, ButtonsAreToldApart)
{
    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseButton(SDL_BUTTON_RIGHT, false);
    Frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonPressed(1));
    EXPECT_FALSE(IsMouseButtonPressed(-1));
    EXPECT_FALSE(IsMouseButtonPressed(7));
}

// Where no pointer is known as the window opens (SDL's offscreen video has none), the cursor is at the
// window's centre, so the disc starts in the middle of the field rather than in the corner over the score.
TEST(StartingPointerTest, WithoutAPointerTheCursorStartsAtTheWindowsCentre)
{
    const int SIZES[][2] = {{800, 800}, {640, 481}, {1, 1}};
    for (const auto &size : SIZES)
    {
        InitWindow(size[0], size[1], "input test");
        EXPECT_EQ(GetMousePosition().x, (float)(size[0] / 2)) << size[0] << " x " << size[1];
        EXPECT_EQ(GetMousePosition().y, (float)(size[1] / 2)) << size[0] << " x " << size[1];
        BeginDrawing();
        EndDrawing();
        EXPECT_EQ(GetMousePosition().x, (float)(size[0] / 2)) << "kept by a frame without motion";
        EXPECT_EQ(GetMousePosition().y, (float)(size[1] / 2));
        CloseWindow();
    }
}

// The cursor is the last position of the previous frame, unclamped.
TEST_F(InputTest, MousePositionIsTheLastGathered)
{
    Frame();
    const Vector2 before = GetMousePosition(); // the centre headless; under a real display, wherever it is
    PushMouseMotion(120, 340);
    PushMouseMotion(123, 345);
    EXPECT_EQ(GetMousePosition().x, before.x); // not gathered yet
    EXPECT_EQ(GetMousePosition().y, before.y);
    Frame();
    EXPECT_EQ(GetMousePosition().x, 123.0f);
    EXPECT_EQ(GetMousePosition().y, 345.0f);
    Frame();
    EXPECT_EQ(GetMousePosition().x, 123.0f); // stays without motion
    PushMouseMotion(-7, 812);
    Frame();
    EXPECT_EQ(GetMousePosition().x, -7.0f);
    EXPECT_EQ(GetMousePosition().y, 812.0f);
}
