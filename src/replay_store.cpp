// replay_store.cpp: writing each finished game's replay into the replays folder, and reading one back.
//
// The file operations are the high score's own (score_file/): a new file made so it can be no existing
// file or link, flushed, then put in place in one step; reads that never wait on a FIFO or a device.

#include "replay_store.h"

#include "score_file/score_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#ifdef _WIN32
#include <direct.h>
#endif

void RingReplayName(char *name, size_t nameSize, int slot)
{
    snprintf(name, nameSize, "%s/last-%02d.rep", REPLAY_FOLDER, slot);
}

long ReadReplayFile(const char *path, unsigned char *buffer, size_t capacity, bool *tooLarge)
{
    *tooLarge = false;
    ScoreFile file;
    if (OpenScoreFile(path, false, &file).outcome != SCORE_FILE_DONE)
    {
        return -1;
    }
    size_t total = 0;
    for (;;)
    {
        unsigned char block[4096];
        size_t got = 0;
        if (ReadScoreFile(file, block, sizeof block, &got).outcome != SCORE_FILE_DONE)
        {
            CloseScoreFile(file);
            return -1;
        }
        if (got == 0)
        {
            break;
        }
        if (got > capacity - total)
        {
            *tooLarge = true;
            CloseScoreFile(file);
            return -1;
        }
        memcpy(buffer + total, block, got);
        total += got;
    }
    CloseScoreFile(file);
    return static_cast<long>(total);
}

// The replays folder, made if missing; false if it cannot be, or something other than a folder of its own
// stands at its name (a link among them: the game writes into no folder it did not find or make as one).
static bool ReplayFolderReady(void)
{
    struct stat info;
#ifdef _WIN32
    if (stat(REPLAY_FOLDER, &info) != 0)
    {
        if (_mkdir(REPLAY_FOLDER) != 0 && errno != EEXIST)
        {
            return false;
        }
        return stat(REPLAY_FOLDER, &info) == 0 && (info.st_mode & S_IFDIR) != 0;
    }
    return (info.st_mode & S_IFDIR) != 0;
#else
    if (lstat(REPLAY_FOLDER, &info) != 0)
    {
        if (mkdir(REPLAY_FOLDER, 0777) != 0 && errno != EEXIST)
        {
            return false;
        }
        if (lstat(REPLAY_FOLDER, &info) != 0)
        {
            return false;
        }
    }
    return S_ISDIR(info.st_mode);
#endif
}

// When the file at name was last written, or 0 if there is none.
static time_t WrittenAt(const char *name)
{
    struct stat info;
    return stat(name, &info) == 0 ? info.st_mtime : 0;
}

// Finds the ring's next slot (the first missing, else the oldest) and the best kept score.
static void ScanReplays(ReplayStore *store, unsigned char *scratch)
{
    store->scanned = true;
    store->nextSlot = 0;
    time_t oldest = 0;
    for (int slot = 0; slot < REPLAYS_KEPT; slot++)
    {
        char name[64];
        RingReplayName(name, sizeof name, slot);
        time_t written = WrittenAt(name);
        if (written == 0)
        {
            store->nextSlot = slot;
            break;
        }
        if (slot == 0 || written < oldest)
        {
            oldest = written;
            store->nextSlot = slot;
        }
    }
    bool tooLarge = false;
    long size = ReadReplayFile(BEST_REPLAY_FILE, scratch, REPLAY_MAX_BYTES, &tooLarge);
    ReplayInfo info;
    store->bestKnown = size >= 0 && ReadReplayInfo(scratch, static_cast<size_t>(size), &info) == REPLAY_OK;
    store->bestScore = store->bestKnown ? info.score : 0.0f;
}

// Writes bytes whole into place at name; false (and a warning) if it cannot.
static bool WriteReplayFile(const char *name, const unsigned char *bytes, size_t size)
{
    char newName[256];
    ScoreFile none = {-1};
    ScoreFileResult written =
        WriteNewScoreFile(name, none, reinterpret_cast<const char *>(bytes), size, newName, sizeof newName);
    if (written.outcome == SCORE_FILE_DONE)
    {
        written = ReplaceScoreFile(newName, name);
    }
    if (written.outcome != SCORE_FILE_DONE)
    {
        TraceLog(LOG_WARNING, "REPLAY: [%s] The game's replay could not be kept: %s", name,
                 ScoreFileErrorText(written.systemError));
        return false;
    }
    return true;
}

void KeepReplay(ReplayStore *store, const unsigned char *bytes, size_t size, unsigned char *scratch)
{
    if (!ReplayFolderReady())
    {
        TraceLog(LOG_WARNING, "REPLAY: [%s] No folder for the game's replays", REPLAY_FOLDER);
        return;
    }
    if (!store->scanned)
    {
        ScanReplays(store, scratch);
    }
    ReplayInfo info;
    if (ReadReplayInfo(bytes, size, &info) != REPLAY_OK)
    {
        return;
    }
    char name[64];
    RingReplayName(name, sizeof name, store->nextSlot);
    WriteReplayFile(name, bytes, size);
    store->nextSlot = (store->nextSlot + 1) % REPLAYS_KEPT;
    if ((!store->bestKnown || info.score > store->bestScore) &&
        WriteReplayFile(BEST_REPLAY_FILE, bytes, size))
    {
        store->bestKnown = true;
        store->bestScore = info.score;
    }
}
