// game_state.h: the one record of everything the game knows.
//
// Korvandel vIvazod in a few sentences. The player steers a blue disc with the mouse. Red hazards enter
// from just outside a random edge, each aimed at where the player was when it appeared, and fly straight
// on. A hazard that leaves the field (the window plus a 50-pixel margin) scores; the first one that touches
// the player ends the game. Difficulty is a pure function of how many frames the game has lasted: hazards
// come more often, fly faster and score more as it goes on.
//
// Everything is counted per frame, never per second: the frame loop is paced to 240 frames per second, and
// a machine that cannot keep up plays the same game, only slower. All state lives in one GameState that
// main owns for the whole run; the other files are free functions over it and keep nothing of their own.
// The hazards are a fixed ring of slots inside the record, so nothing is ever allocated.

#ifndef KORVANDEL_GAME_STATE_H
#define KORVANDEL_GAME_STATE_H

#include "raylib.h"

#include <stdint.h>

// The constants the record and the rules share; those only the rules use are in gameplay.cpp.
// Slots in the hazard ring; more than can ever be in flight at once.
static constexpr int32_t MAX_HAZARDS = 200;
static constexpr int SCREEN_WIDTH = 800; // the window, the far spawn edges and the field's limits
static constexpr int SCREEN_HEIGHT = 800;
static constexpr int32_t START_SPAWN_INTERVAL = 100; // frames between spawns at the start of a game
static constexpr double START_HAZARD_SPEED = 0.8;    // pixels per frame at the start of a game
static constexpr float PLAYER_RADIUS = 20.0f;

// The game numbers its two states 1 and 2; Waiting is both the title screen and the screen after a game.
enum PlayState : int32_t
{
    Playing = 1,
    Waiting = 2,
};

struct Player
{
    Vector2 position = {0.0f, 0.0f}; // the cursor, as gathered at the end of the previous frame
    float radius = PLAYER_RADIUS;
};

// One slot of the hazard ring. A slot whose active is 0 is free and none of its other fields is read.
struct Hazard
{
    float x;
    float y;
    float heading; // radians; the step per frame is (sin heading, cos heading) * speed
    float radius;
    float speed; // pixels per frame, fixed at spawn
    int32_t active;
};

// The start values are the program's first moment and also the play defaults (Waiting, score 0, interval
// and speed as a game starts), so start-up sets none of them: it only reads the high score and marks the
// ring empty.
struct GameState
{
    PlayState playState = Waiting;
    int32_t frameCount = 0; // frames of the current game; stands still while Waiting
    // A hazard spawns on frames whose frameCount is a multiple of this.
    int32_t spawnInterval = START_SPAWN_INTERVAL;
    float hazardSpeed = static_cast<float>(START_HAZARD_SPEED); // given to each new hazard
    float pointsPerHazard = 0.0f;                               // added to score for each hazard that escapes
    float score = 0.0f;    // the game in progress, or the last game's while Waiting
    int32_t highScore = 0; // best whole score, kept in hs.txt
    // hs.txt was there but could not be read when last tried, so it was kept: it may hold a better score.
    bool keepHighScoreFile = false;
    bool highScoreUnsaved = false; // a finished game's save waits for another program to let go of hs.txt
    // A save found hs.txt read-only, holding less than the best, and warned; cleared once it may be written.
    bool readOnlyHighScoreWarned = false;
    // The slot of the latest spawn, which the next spawn steps on from; -1 before the first.
    int32_t nextSlot = -1;
    Player player;
    Hazard hazards[MAX_HAZARDS] = {};
};

#endif // KORVANDEL_GAME_STATE_H
