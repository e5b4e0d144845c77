// gameplay.h: the play states, the difficulty schedule and the hazard ring.

#ifndef KORVANDEL_GAMEPLAY_H
#define KORVANDEL_GAMEPLAY_H

#include "game_state.h"

// Advances the game's frame counter and recomputes spawn interval, hazard speed and points per hazard.
void UpdateDifficulty(GameState *state);

// Begins a new game: Playing, score and frame counter back to 0.
void StartGame(GameState *state);

// Ends the game: clears the ring, returns to Waiting, keeps the better whole score and saves it.
void EndGame(GameState *state);

// Frees every slot of the hazard ring.
void ClearHazards(GameState *state);

// Puts a new hazard just outside a random edge, aimed at the player, in the next slot of the ring.
void SpawnHazard(GameState *state);

// Moves every hazard one step and scores those that left the field.
void MoveHazards(GameState *state);

// True if any hazard in flight touches the player's disc.
bool PlayerHit(const GameState *state);

#endif // KORVANDEL_GAMEPLAY_H
