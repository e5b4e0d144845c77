// high_score.h: the best score, kept as one decimal number in "hs.txt" in the working directory.

#ifndef KORVANDEL_HIGH_SCORE_H
#define KORVANDEL_HIGH_SCORE_H

#include "game_state.h"

// Reads the high score from hs.txt into the state, without blocking whatever stands at that name. A missing
// file, one that is not a regular file, or one that does not begin (after blanks) with a whole number that
// fits 32 bits leaves highScore as it is. A file that is there but cannot be read is kept: the state says
// so, and a warning is logged.
void LoadHighScore(GameState *state);

// Writes the state's high score to hs.txt so that the file holds either the old number or the new one, even
// if the program dies or the disk fills halfway. Under a lock on hs.txt it first reads the file again and
// keeps the higher number, which also becomes the state's high score, so a second copy of the game in the
// same folder loses nothing. A file that could not be read is never replaced. A failure logs a warning.
void SaveHighScore(GameState *state);

#endif // KORVANDEL_HIGH_SCORE_H
