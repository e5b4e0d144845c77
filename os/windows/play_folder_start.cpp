// windows/play_folder_start.cpp: the Windows game enters its play folder before main runs, so that every
// file it opens by name is found there (play_folder.h). Linked into the game's program alone: the tests,
// which run the game's main in folders of their own, never move.

#include "os/play_folder.h"

static const bool ENTERED = (EnterPlayFolder(), true);
