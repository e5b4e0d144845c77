// stand_in.h: a recording, scriptable implementation of the layer's API for the game's unit tests.
//
// Every call the game makes is appended to a log with its arguments, so a test can check the order of
// start-up, of the stages in a frame and of shut-down, and every circle and text drawn. What the machine
// would supply (random values, the cursor, clicks, the close request) comes from a script that the test
// fills before the game runs and can change between frames.

#ifndef KORVANDEL_STAND_IN_H
#define KORVANDEL_STAND_IN_H

#include "raylib.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct StandInCall
{
    std::string name;
    std::vector<double> numbers; // the call's numeric arguments in order; a Color counts as four
    std::string text;            // a text or file name argument, if any
};

// The range a game's seed is drawn from, in halves (src/game_seed.cpp).
static constexpr int STAND_IN_SEED_DRAW_MAX = 0xFFFF;

struct StandInScript
{
    int framesBeforeClose = 0;    // WindowShouldClose answers false this many times, then true
    std::deque<int> randomValues; // handed out by GetRandomValue in order
    // GetRandomValue(0, STAND_IN_SEED_DRAW_MAX), the draws of a game's seed at its click, answer from here
    // instead (0 once it runs out), so a script of the hazards' values need not count the seeds.
    std::deque<int> seedValues;
    Vector2 mouse = {0.0f, 0.0f}; // what GetMousePosition returns
    bool leftPressed = false;     // what IsMouseButtonPressed(MOUSE_BUTTON_LEFT) returns
    // Runs inside EndDrawing with the number of frames ended so far, where the platform would gather input.
    std::function<void(int framesEnded)> onEndDrawing;
};

// Forgets the log and puts a new script in place.
void StandInReset(const StandInScript &script);

// The script in force, for a test that changes it while the game runs.
StandInScript &StandInCurrentScript(void);

// Everything called since the last reset.
const std::vector<StandInCall> &StandInCalls(void);

// The names of the calls since the last reset, in order, leaving out those named in `ignored`.
std::vector<std::string> StandInCallNames(const std::vector<std::string> &ignored = {});

// The width the stand-in's MeasureText reports: half the font size per byte, plus one, so that it is odd
// for an even byte count at size 20 and a halving that is not truncated shows.
int StandInTextWidth(const char *text, int fontSize);

#endif // KORVANDEL_STAND_IN_H
