// replay_store.cpp: writing each finished game's replay into the replays folder, and reading one back.
//
// The file operations are the system library's (os/files.h): a whole file written to a new name beside its
// place, flushed, then renamed into place, never through a link; reads that never wait on a FIFO.

#include "replay_store.h"

#include "os/files.h"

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
#ifdef __EMSCRIPTEN__
    (void)slot;
    snprintf(name, nameSize, "%s", LAST_REPLAY_FILE);
#else
    snprintf(name, nameSize, "%s/last-%02d.rep", REPLAY_FOLDER, slot);
#endif
}

long ReadReplayFile(const char *path, unsigned char *buffer, size_t capacity, bool *tooLarge)
{
    size_t length = 0;
    OsFileResult read = ReadWholeFile(path, buffer, capacity, &length);
    *tooLarge = read.outcome == OS_FILE_TOO_LARGE;
    return read.outcome == OS_FILE_DONE ? static_cast<long>(length) : -1;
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
    OsFileResult written = WriteWholeFile(name, bytes, size);
    if (written.outcome != OS_FILE_DONE)
    {
        TraceLog(LOG_WARNING, "REPLAY: [%s] The game's replay could not be kept: %s", name,
                 OsErrorText(written.systemError));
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
    if (ReadReplayInfo(bytes, size, &info) != REPLAY_OK || size > KEPT_REPLAY_MAX_BYTES)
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
