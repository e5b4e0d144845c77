// draw.h: the picture of one frame.

#ifndef KORVANDEL_DRAW_H
#define KORVANDEL_DRAW_H

#include "game_state.h"

// Draws the whole window from the state, which it only reads, and ends the frame (present, input, pacing).
void DrawFrame(const GameState *state);

#endif // KORVANDEL_DRAW_H
