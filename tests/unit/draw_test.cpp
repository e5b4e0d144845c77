// The picture of a frame: what is drawn, where, in which colour and in which order.

#include "draw.h"
#include "stand_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The drawing calls of one DrawFrame, each as its name, numbers and text.
static std::vector<StandInCall> DrawnCalls(const GameState &state)
{
    // The reset comes before the window opens, so the calls read back below belong to this one
    // frame. The 800 by 800 window is the size the expected text positions are worked out from.
    StandInReset({});
    InitWindow(800, 800, "test");
    DrawFrame(&state);
    std::vector<StandInCall> drawn;
    for (const StandInCall &call : StandInCalls())
    {
        // Window set-up and the size and width queries are left out, so a test fixes what is drawn
        // and its order, not how often a size is asked for.
        if (call.name != "InitWindow" && call.name != "GetScreenWidth" && call.name != "GetScreenHeight" &&
            call.name != "MeasureText")
        {
            drawn.push_back(call);
        }
    }
    return drawn;
}

static StandInCall Circle(double x, double y, Color color)
{
    return {"DrawCircle", {x, y, 20, double(color.r), double(color.g), double(color.b), double(color.a)}, ""};
}

static StandInCall Text(const char *text, double x, double y)
{
    return {"DrawText", {x, y, 20, 80, 80, 80, 255}, text};
}

// Numbers are compared exactly, without a tolerance, so a coordinate that kept its fraction would
// not match.
static bool operator==(const StandInCall &a, const StandInCall &b)
{
    return a.name == b.name && a.numbers == b.numbers && a.text == b.text;
}

// GoogleTest prints the calls through this operator when a comparison fails.
static std::ostream &operator<<(std::ostream &out, const StandInCall &call)
{
    out << call.name << "(";
    for (double number : call.numbers)
    {
        out << number << " ";
    }
    return out << "\"" << call.text << "\")";
}

// The first and last slots are active and slot 1 is not, so a loop that stops short or ignores the
// active flag changes the list of circles.
static GameState WithHazards(PlayState playState)
{
    GameState state = {};
    state.playState = playState;
    state.score = 12.9f;
    state.highScore = 57;
    state.player.position = {123.9f, -0.7f};
    state.hazards[0] = Hazard{-0.5f, 100.7f, 0.0f, 20.0f, 1.0f, 1};
    state.hazards[1] = Hazard{300.0f, 300.0f, 0.0f, 20.0f, 1.0f, 0};
    state.hazards[199] = Hazard{799.9f, -3.2f, 0.0f, 20.0f, 1.0f, 1};
    return state;
}

TEST(DrawFrame, WaitingShowsScoreHighScoreAndPrompt)
{
    int highScoreWidth = StandInTextWidth("High Score: 57", 20);
    int promptWidth = StandInTextWidth("Click to start the game", 20);
    ASSERT_EQ(promptWidth % 2, 1); // so an unhalved or rounded width would show

    std::vector<StandInCall> expected = {
        {"BeginDrawing", {}, ""},
        {"ClearBackground", {0, 240, 0, 255}, ""},
        Circle(0, 100, RED), // truncated toward zero: -0.5 is 0, not -1
        Circle(799, -3, RED),
        Circle(123, 0, DARKBLUE), // the player, over every hazard
        Text("12", 10, 10),
        Text("High Score: 57", 800 - highScoreWidth - 10, 10),
        Text("Click to start the game", 400 - promptWidth / 2, 400),
        {"EndDrawing", {}, ""},
    };
    EXPECT_EQ(DrawnCalls(WithHazards(Waiting)), expected);
}

TEST(DrawFrame, PlayingShowsOnlyTheScore)
{
    std::vector<StandInCall> drawn = DrawnCalls(WithHazards(Playing));
    std::vector<StandInCall> texts;
    for (const StandInCall &call : drawn)
    {
        if (call.name == "DrawText")
        {
            texts.push_back(call);
        }
    }
    // Comparing the whole list also proves that the high score and the prompt are absent.
    EXPECT_EQ(texts, std::vector<StandInCall>{Text("12", 10, 10)});
    EXPECT_EQ(drawn.back().name, "EndDrawing");
}

TEST(DrawFrame, TextsFitAnyThirtyTwoBitNumber)
{
    GameState state = {};
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    state.highScore = -2147483647 - 1;
    state.score = -2147483648.0f;
    std::vector<StandInCall> drawn = DrawnCalls(state);
    // With no hazard active, calls 0 to 2 are BeginDrawing, ClearBackground and the player's
    // circle, so the score is call 3 and the high score call 4.
    EXPECT_EQ(drawn[3].text, "-2147483648");
    EXPECT_EQ(drawn[4].text, "High Score: -2147483648");
}

// A score beyond the 32-bit range shows as the nearest number that fits, as the high score keeps it.
TEST(DrawFrame, ScoresBeyondThirtyTwoBitsShowSaturated)
{
    // 2147483647 has no exact float; the nearest is 2147483648.0f, the first value past the range,
    // so the last row tests the boundary itself.
    const struct
    {
        float score;
        const char *shown;
    } cases[] = {{3.0e9f, "2147483647"}, {-3.0e9f, "-2147483648"}, {2147483648.0f, "2147483647"}};
    for (const auto &c : cases)
    {
        GameState state = {};
        state.score = c.score;
        EXPECT_EQ(DrawnCalls(state)[3].text, c.shown) << c.score;
    }
}
