// gameplay.h: the play states, the difficulty schedule and the hazard ring.

#ifndef KORVANDEL_GAMEPLAY_H
#define KORVANDEL_GAMEPLAY_H

#include "game_state.h"

// What the player gave this frame, as gathered at the end of the previous one.
struct PlayerInput
{
    Vector2 mouse;    // the cursor
    bool leftPressed; // the left button went down; only a Waiting frame looks at it, after the hit test
};

// Runs one frame's rules in their fixed order: difficulty, the cursor, a spawn when due, the move, the hit
// test and a click while Waiting. True if a game ended in this frame, so its high score is to be saved.
bool UpdateGame(GameState *state, PlayerInput input);

// Advances the game's frame counter and recomputes spawn interval, hazard speed and points per hazard.
void UpdateDifficulty(GameState *state);

// Begins a new game: Playing, score and frame counter back to 0.
void StartGame(GameState *state);

// Ends the game: clears the ring, returns to Waiting and keeps the better whole score. Writes no file.
void EndGame(GameState *state);

// The score's whole part, saturated to the 32-bit range so that no score converts out of range: what the
// high score keeps and the screen shows.
int32_t WholeScore(float score);

// Frees every slot of the hazard ring.
void ClearHazards(GameState *state);

// Puts a new hazard just outside a random edge, aimed at the player, in the next slot of the ring.
void SpawnHazard(GameState *state);

// Moves every hazard one step and scores those that left the field.
void MoveHazards(GameState *state);

// True if any hazard in flight touches the player's disc.
bool PlayerHit(const GameState *state);

#endif // KORVANDEL_GAMEPLAY_H
