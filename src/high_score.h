// high_score.h: the best score, kept as one decimal number in "hs.txt" in the working directory.

#ifndef KORVANDEL_HIGH_SCORE_H
#define KORVANDEL_HIGH_SCORE_H

#include "game_state.h"

// Reads the high score from hs.txt into the state. A missing or unreadable file, or one that does not begin
// (after blanks) with a whole number that fits 32 bits, leaves highScore as it is.
void LoadHighScore(GameState *state);

// Writes the state's high score to hs.txt so that the file holds either the old number or the new one, even
// if the program dies or the disk fills halfway. Only a folder that refuses new files makes it rewrite
// hs.txt in place. A failure logs a warning; the state is never changed.
void SaveHighScore(const GameState *state);

#endif // KORVANDEL_HIGH_SCORE_H
