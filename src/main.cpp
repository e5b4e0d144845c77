// main.cpp: Korvandel vIvazod's entry: start-up, the frame loop and shut-down.
//
// Start-up acquires window, audio device and music in that order and shut-down releases them in reverse.
// Each frame runs its stages in one fixed order, which the game's rules depend on: the player's position is
// read before hazards spawn (so they aim at this frame's cursor), hazards move before the hit test, and a
// click is looked at after the hit test (so a click in the frame a game ends starts the next one at once).

#include "draw.h"
#include "game_state.h"
#include "gameplay.h"
#include "high_score.h"

static constexpr int TARGET_FPS = 240; // every speed and interval in the game is per frame
static const char WINDOW_TITLE[] = "Korvandel vIvazod";
static const char MUSIC_FILE[] = "goodmusic.mp3";

// Runs one frame: the music, the rules on this frame's input, the save of a finished game, the picture.
static void UpdateFrame(GameState *state, Music music)
{
    UpdateMusicStream(music);
    PlayerInput input = {GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT)};
    // A save never waits: while another program holds hs.txt it is tried again in the next frame.
    if (UpdateGame(state, input) || state->highScoreUnsaved)
    {
        SaveHighScore(state);
    }
    DrawFrame(state);
}

// Runs the game from start-up to shut-down; 0 once the window is closed.
int main(void)
{
    InitWindow(SCREEN_WIDTH, SCREEN_HEIGHT, WINDOW_TITLE);
    InitAudioDevice();
    Music music = LoadMusicStream(MUSIC_FILE); // loops until unloaded
    PlayMusicStream(music);
    SetTargetFPS(TARGET_FPS);

    GameState state = {}; // its start values are the play defaults (game_state.h)
    LoadHighScore(&state);
    state.player.position = GetMousePosition();
    ClearHazards(&state); // empty from the record's creation already; start-up's last step says so

    while (!WindowShouldClose())
    {
        UpdateFrame(&state, music);
    }

    // Nothing is saved here: a game cut short by closing the window does not count.
    UnloadMusicStream(music);
    CloseAudioDevice();
    CloseWindow();
    FinishHighScoreSave(&state); // a finished game's save still held up by another program
    return 0;
}
