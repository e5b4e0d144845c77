// high_score_fuzz.cpp: hs.txt holding anything at all (what a player typed, what an editor or a broken disk
// left, what the page's local storage hands back, which becomes this same file), through the game's own load
// and save.
//
// Beyond crashes and leaks it checks the file's rules: the load finds the number the reading rule gives (an
// optional UTF-8 byte-order mark, blanks, a sign, digits, saturated to 32 bits) or keeps the best it had;
// the save keeps the higher of the file's number and the game's own, writes exactly that number, and leaves
// no other file behind.

#include "fuzz_folder.h"
#include "high_score.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char HIGH_SCORE_FILE[] = "hs.txt";
static const int32_t BEST_BEFORE = 7; // the best the game knew before it read the file

// The game's log, quiet: the load runs many thousand times a second. The line is still formatted, so
// arguments that do not match their format show.
void TraceLog(int logLevel, const char *text, ...)
{
    char line[512];
    va_list args;
    va_start(args, text);
    vsnprintf(line, sizeof line, text, args);
    va_end(args);
    (void)logLevel;
}

// Ends the run with what went wrong; libFuzzer keeps the input that did it.
[[noreturn]] static void Wrong(const char *what, long long expected, long long found)
{
    fprintf(stderr, "korvandel fuzz: %s: expected %lld, found %lld\n", what, expected, found);
    abort();
}

static bool IsBlank(uint8_t c)
{
    return c != 0 && strchr(" \t\n\r\v\f", c) != nullptr;
}

// The number the bytes hold by the reading rule, written out plainly; false where they hold none.
static bool RuleNumber(const uint8_t *data, size_t size, int32_t *number)
{
    size_t at = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size && IsBlank(data[at]))
    {
        at++;
    }
    const bool negative = at < size && data[at] == '-';
    at += at < size && (data[at] == '-' || data[at] == '+') ? 1 : 0;
    if (at >= size || data[at] < '0' || data[at] > '9')
    {
        return false;
    }
    long long magnitude = 0;
    for (; at < size && data[at] >= '0' && data[at] <= '9'; at++)
    {
        magnitude = magnitude * 10 + (data[at] - '0');
        magnitude = magnitude > 2147483648LL ? 2147483648LL : magnitude;
    }
    const long long value = negative ? -magnitude : magnitude;
    *number = value > INT32_MAX ? INT32_MAX : (int32_t)value;
    return true;
}

// The whole of hs.txt as a number written by the save, or fails the run.
static int32_t SavedNumber(void)
{
    char text[32] = {};
    FILE *file = fopen(HIGH_SCORE_FILE, "rb");
    const size_t got = file != nullptr ? fread(text, 1, sizeof text - 1, file) : 0;
    if (file != nullptr)
    {
        fclose(file);
    }
    char *end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (got == 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
    {
        fprintf(stderr, "korvandel fuzz: the save left \"%s\" in hs.txt\n", text);
        abort();
    }
    return (int32_t)value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnterFuzzFolder();
    WriteFuzzFile(HIGH_SCORE_FILE, data, size);

    GameState state = {};
    state.highScore = BEST_BEFORE;
    LoadHighScore(&state);
    int32_t number = 0;
    const bool held = RuleNumber(data, size, &number);
    const int32_t loaded = held ? number : BEST_BEFORE;
    if (state.highScore != loaded)
    {
        Wrong("the loaded best", loaded, state.highScore);
    }

    // The game's own best this time: below, at or above what the file holds, as the input's size has it.
    const int32_t own =
        (int32_t)(size % 3) - 1 + (held && number > INT32_MIN + 1 && number < INT32_MAX ? number : 0);
    state.highScore = own;
    SaveHighScore(&state);
    const int32_t kept = held && number > own ? number : own;
    if (state.highScore != kept || state.highScoreUnsaved)
    {
        Wrong("the best after the save", kept, state.highScore);
    }
    const int32_t saved = SavedNumber();
    if (saved != kept)
    {
        Wrong("the saved number", kept, saved);
    }

    ClearFuzzFolder(HIGH_SCORE_FILE);
    LeaveFuzzFolder();
    return 0;
}
