// high_score.h: the best score, kept as one decimal number in "hs.txt" in the working directory.

#ifndef KORVANDEL_HIGH_SCORE_H
#define KORVANDEL_HIGH_SCORE_H

#include "game_state.h"

// Reads the high score from hs.txt into the state, without blocking whatever stands at that name. The
// number may follow a UTF-8 byte-order mark and blanks; one beyond 32 bits reads as the nearest 32-bit
// number. A missing file, or anything at the name that is no regular file, leaves highScore as it is. A
// file that holds something but no number leaves it too, with a warning that the next save replaces it. A
// file that is there but cannot be read is kept: the state says so, and a warning is logged.
void LoadHighScore(GameState *state);

// Writes the state's high score to hs.txt so that the file holds either the old number or the new one, even
// if the program dies or the disk fills halfway; never through a link. Under a lock on hs.txt it first reads
// the file again and keeps the higher number, which also becomes the state's high score, so a second copy of
// the game in the same folder loses nothing; where the file system keeps no locks it still reads first. It
// never waits: while another program holds the lock the save is left for later (highScoreUnsaved) and the
// caller tries again. A file that cannot be read at this save is kept. A failure logs a warning.
void SaveHighScore(GameState *state);

// At shut-down: finishes a save still left for later, waiting a moment for the lock, else warns that it
// was not saved.
void FinishHighScoreSave(GameState *state);

#endif // KORVANDEL_HIGH_SCORE_H
