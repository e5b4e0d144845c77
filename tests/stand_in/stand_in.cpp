// stand_in.cpp: records each call and answers from the script.

#include "stand_in.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Implements the raylib calls the game makes without opening a window or playing sound. Nearly
// every function first appends its name and arguments to one log, then answers from a script or
// from the size given to InitWindow. All state is file-wide and outlives a test, so StandInReset
// has to run before each scenario. While the game runs, the EndDrawing hook lets a test change the
// script between frames.
static std::vector<StandInCall> calls;
static StandInScript script;
static int screenWidth = 0;
static int screenHeight = 0;
static int framesEnded = 0;
static int shouldCloseAnswers = 0;

// Appends one call to the log.
static void Record(const char *name, std::vector<double> numbers = {}, const char *text = nullptr)
{
    // A null text is logged as an empty string, so the log cannot tell the two apart.
    calls.push_back(StandInCall{name, std::move(numbers), text != nullptr ? text : ""});
}

void StandInReset(const StandInScript &newScript)
{
    // The counters go back to zero with the log; otherwise the next run would start with its close
    // answers already used up.
    calls.clear();
    script = newScript;
    screenWidth = 0;
    screenHeight = 0;
    framesEnded = 0;
    shouldCloseAnswers = 0;
}

StandInScript &StandInCurrentScript(void)
{
    // A reference to the live script, so a change takes effect from the next call that consults
    // it.
    return script;
}

const std::vector<StandInCall> &StandInCalls(void)
{
    return calls;
}

std::vector<std::string> StandInCallNames(const std::vector<std::string> &ignored)
{
    std::vector<std::string> names;
    for (const StandInCall &call : calls)
    {
        bool skip = false;
        for (const std::string &name : ignored)
        {
            // Only exact names match; repeated calls stay in the result, each at its place.
            skip = skip || call.name == name;
        }
        if (!skip)
        {
            names.push_back(call.name);
        }
    }
    return names;
}

int StandInTextWidth(const char *text, int fontSize)
{
    // Multiplies before halving: 3 bytes at size 15 give 45 / 2 + 1 = 23, where halving the size
    // first would give 22.
    return static_cast<int>(strlen(text)) * fontSize / 2 + 1;
}

void TraceLog(int logLevel, const char *text, ...)
{
    char line[512];
    va_list args;
    va_start(args, text);
    // The log holds the finished message, not the format; anything past 511 bytes is cut off.
    vsnprintf(line, sizeof line, text, args);
    va_end(args);
    Record("TraceLog", {static_cast<double>(logLevel)}, line);
}

void InitWindow(int width, int height, const char *title)
{
    screenWidth = width;
    screenHeight = height;
    Record("InitWindow", {static_cast<double>(width), static_cast<double>(height)}, title);
}

void CloseWindow(void)
{
    Record("CloseWindow");
}

bool WindowShouldClose(void)
{
    Record("WindowShouldClose");
    // With framesBeforeClose at 2 the answers are false, false, then true from there on; raising
    // it during the run yields more false answers.
    if (shouldCloseAnswers >= script.framesBeforeClose)
    {
        return true;
    }
    shouldCloseAnswers += 1;
    return false;
}

// Not recorded: the rules ask it on every spawn, and the tests of the picture count what they draw.
bool IsWindowReady(void)
{
    return true;
}

int GetScreenWidth(void)
{
    Record("GetScreenWidth");
    return screenWidth;
}

int GetScreenHeight(void)
{
    Record("GetScreenHeight");
    return screenHeight;
}

void SetTargetFPS(int fps)
{
    Record("SetTargetFPS", {static_cast<double>(fps)});
}

void BeginDrawing(void)
{
    Record("BeginDrawing");
}

void EndDrawing(void)
{
    Record("EndDrawing");
    // Counted before the hook runs, so the first frame reports 1.
    framesEnded += 1;
    if (script.onEndDrawing)
    {
        script.onEndDrawing(framesEnded);
    }
}

// A colour as four logged numbers.
static std::vector<double> WithColor(std::vector<double> numbers, Color color)
{
    // The colour follows the call's own numbers: DrawCircle logs x, y, radius, then r, g, b, a at
    // indices 3 to 6.
    numbers.insert(numbers.end(), {static_cast<double>(color.r), static_cast<double>(color.g),
                                   static_cast<double>(color.b), static_cast<double>(color.a)});
    return numbers;
}

void ClearBackground(Color color)
{
    Record("ClearBackground", WithColor({}, color));
}

void DrawCircle(int centerX, int centerY, float radius, Color color)
{
    Record("DrawCircle", WithColor({static_cast<double>(centerX), static_cast<double>(centerY),
                                    static_cast<double>(radius)},
                                   color));
}

void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    Record("DrawText",
           WithColor({static_cast<double>(posX), static_cast<double>(posY), static_cast<double>(fontSize)},
                     color),
           text);
}

int MeasureText(const char *text, int fontSize)
{
    Record("MeasureText", {static_cast<double>(fontSize)}, text);
    return StandInTextWidth(text, fontSize);
}

Vector2 GetMousePosition(void)
{
    Record("GetMousePosition");
    return script.mouse;
}

bool IsMouseButtonPressed(int button)
{
    Record("IsMouseButtonPressed", {static_cast<double>(button)});
    // Stays true on every query until the script changes, so a test must clear leftPressed to end
    // a click.
    return button == MOUSE_BUTTON_LEFT && script.leftPressed;
}

int GetRandomValue(int min, int max)
{
    Record("GetRandomValue", {static_cast<double>(min), static_cast<double>(max)});
    // Recognised by its exact range alone, so a seed draw never uses up a value from randomValues.
    if (min == 0 && max == STAND_IN_SEED_DRAW_MAX)
    {
        if (script.seedValues.empty())
        {
            return 0;
        }
        int value = script.seedValues.front();
        script.seedValues.pop_front();
        return value;
    }
    if (script.randomValues.empty())
    {
        // Fails the test without stopping it; min keeps the game running on a value within range.
        // Scripted values are returned unchecked.
        ADD_FAILURE() << "GetRandomValue(" << min << ", " << max << ") called with no scripted value left";
        return min;
    }
    int value = script.randomValues.front();
    script.randomValues.pop_front();
    return value;
}

void SetRandomSeed(unsigned int seed)
{
    Record("SetRandomSeed", {static_cast<double>(seed)});
}

void InitAudioDevice(void)
{
    Record("InitAudioDevice");
}

void CloseAudioDevice(void)
{
    Record("CloseAudioDevice");
}

Music LoadMusicStream(const char *fileName)
{
    Record("LoadMusicStream", {}, fileName);
    Music music = {};
    music.looping = true;
    return music;
}

void PlayMusicStream(Music)
{
    Record("PlayMusicStream");
}

void UpdateMusicStream(Music)
{
    Record("UpdateMusicStream");
}

void UnloadMusicStream(Music)
{
    Record("UnloadMusicStream");
}
