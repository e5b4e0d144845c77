// replay_store.h: the replays kept beside hs.txt: the last 20 games and the best game ever.
//
// Folder "replays" in the working directory: last-00.rep to last-19.rep, a ring whose next slot is the
// missing or oldest one, and best.rep, the game with the best score so far (the page: replay-last.rep and
// replay-best.rep, see below). Each file is written whole under
// a new name and renamed into place, never through a link; a file that cannot be written (a full disk, a
// folder that is not the game's) costs only that replay.

#ifndef KORVANDEL_REPLAY_STORE_H
#define KORVANDEL_REPLAY_STORE_H

#include "replay.h"

#ifdef __EMSCRIPTEN__
// The page keeps the files of its working folder in local storage, 1 MiB for all of them with hs.txt, and
// only those at its top: so only the last game and the best, each when it is no larger than a quarter of
// that (a game of about six minutes), beside the folder.
static constexpr int REPLAYS_KEPT = 1;
static const char REPLAY_FOLDER[] = ".";
static const char BEST_REPLAY_FILE[] = "replay-best.rep";
static const char LAST_REPLAY_FILE[] = "replay-last.rep";
static constexpr size_t KEPT_REPLAY_MAX_BYTES = REPLAY_MAX_BYTES / 4;
#else
static constexpr int REPLAYS_KEPT = 20;
static const char REPLAY_FOLDER[] = "replays";
static const char BEST_REPLAY_FILE[] = "replays/best.rep";
static constexpr size_t KEPT_REPLAY_MAX_BYTES = REPLAY_MAX_BYTES;
#endif

struct ReplayStore
{
    bool scanned;   // the ring's next slot and the best score have been looked up
    int nextSlot;   // the ring slot the next game takes
    bool bestKnown; // best.rep is a good replay, of bestScore
    float bestScore;
};

// Keeps a finished game's replay: into the ring, and as best.rep if it beats the best kept so far.
// `scratch` (REPLAY_MAX_BYTES) is borrowed to read best.rep's header the first time. Logs a warning on a
// failure and goes on.
void KeepReplay(ReplayStore *store, const unsigned char *bytes, size_t size, unsigned char *scratch);

// The name of ring slot `slot`, "replays/last-NN.rep" (the page's one: "replay-last.rep").
void RingReplayName(char *name, size_t nameSize, int slot);

// Reads the whole file at path into buffer (at most capacity bytes); its size, or -1 if it cannot be read or
// is larger (then *tooLarge is set).
long ReadReplayFile(const char *path, unsigned char *buffer, size_t capacity, bool *tooLarge);

#endif // KORVANDEL_REPLAY_STORE_H
