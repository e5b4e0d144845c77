// high_score.cpp: the high-score file. It is opened and closed within each call, never held open.
//
// Saving goes through a new file beside hs.txt that is flushed to disk and then renamed over it, because
// truncating hs.txt and writing it in place would leave it empty if the program died in between. Only
// where the folder refuses a new file (its permissions) is hs.txt rewritten in place, as a last resort.

#include "high_score.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char HIGH_SCORE_FILE[] = "hs.txt";
static const char HIGH_SCORE_NEW_FILE[] = "hs.txt.new";

// Reads an optionally signed decimal integer after any blanks, as "%d" would, but rejects one outside the
// 32-bit range instead of leaving it undefined. Returns false if the stream does not start with one.
static bool ReadWholeNumber(FILE *file, int32_t *value)
{
    int c = fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
    {
        c = fgetc(file);
    }
    bool negative = c == '-';
    if (c == '-' || c == '+')
    {
        c = fgetc(file);
    }
    if (c < '0' || c > '9')
    {
        return false;
    }
    long long magnitude = 0;
    for (; c >= '0' && c <= '9'; c = fgetc(file))
    {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<long long>(INT32_MAX) + 1)
        {
            return false;
        }
    }
    long long number = negative ? -magnitude : magnitude;
    if (number > INT32_MAX)
    {
        return false;
    }
    *value = static_cast<int32_t>(number);
    return true;
}

void LoadHighScore(GameState *state)
{
    FILE *file = fopen(HIGH_SCORE_FILE, "r");
    if (file == nullptr)
    {
        return; // the first run has no file yet
    }
    int32_t value = 0;
    if (ReadWholeNumber(file, &value))
    {
        state->highScore = value;
    }
    fclose(file);
}

// Writes the number as "%d" would, with no newline, and reports whether every byte reached the disk.
static bool WriteNumber(FILE *file, int32_t value, bool syncToDisk)
{
    bool written = fprintf(file, "%d", value) > 0 && fflush(file) == 0;
    if (written && syncToDisk)
    {
        written = fsync(fileno(file)) == 0;
    }
    int writeError = errno;
    bool closed = fclose(file) == 0;
    if (!written)
    {
        errno = writeError;
    }
    return written && closed;
}

// Logs why the high score could not be saved.
static void WarnNotSaved(int error)
{
    TraceLog(LOG_WARNING, "FILEIO: [%s] High score could not be saved: %s", HIGH_SCORE_FILE, strerror(error));
}

// Whether a failure to create the new file means the folder will not take one (its permissions, or
// something else already bearing the name), rather than that writing anything at all would fail.
static bool FolderRefusesNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EISDIR;
}

void SaveHighScore(const GameState *state)
{
    FILE *newFile = fopen(HIGH_SCORE_NEW_FILE, "w");
    if (newFile == nullptr && !FolderRefusesNewFile(errno))
    {
        WarnNotSaved(errno); // a full disk, say: rewriting hs.txt in place could lose it
        return;
    }
    if (newFile == nullptr)
    {
        // The folder takes no new file, but hs.txt itself may still be writable.
        FILE *file = fopen(HIGH_SCORE_FILE, "w");
        if (file == nullptr || !WriteNumber(file, state->highScore, false))
        {
            WarnNotSaved(errno);
        }
        return;
    }
    if (!WriteNumber(newFile, state->highScore, true) || rename(HIGH_SCORE_NEW_FILE, HIGH_SCORE_FILE) != 0)
    {
        int error = errno;
        remove(HIGH_SCORE_NEW_FILE);
        WarnNotSaved(error);
    }
}
