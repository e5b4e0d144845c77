// main.cpp: Korvandel vIvazod's entry: start-up, the frame loop and shut-down.
//
// Start-up acquires window, audio device and music in that order and shut-down releases them in reverse.
// Each frame runs its stages in one fixed order, which the game's rules depend on: the player's position is
// read before hazards spawn (so they aim at this frame's cursor), hazards move before the hit test, and a
// click is looked at after the hit test (so a click in the frame a game ends starts the next one at once).
//
// Every game is seeded at the click that starts it and recorded as it is played, so that once it ends it
// is kept as a replay (replay.h). When the player names a world board, the board client beside the game
// (board_client.h) fetches each game's seed as a ticket, hears of its start and sends its replay, all in the
// background. With no arguments the program plays; its other modes use a replay file.

#include "board_client.h"
#include "draw.h"
#include "game_seed.h"
#include "game_state.h"
#include "gameplay.h"
#include "high_score.h"
#include "replay.h"
#include "replay_modes.h"
#include "replay_store.h"

#include <stdio.h>
#include <string.h>

static_assert(BOARD_TICKET_MAX == REPLAY_TICKET_MAX && BOARD_REPLAY_MAX_BYTES == REPLAY_MAX_BYTES,
              "a board's tickets and replays are the replay's own");

static constexpr int TARGET_FPS = 240; // every speed and interval in the game is per frame
static const char WINDOW_TITLE[] = "Korvandel vIvazod";
static const char MUSIC_FILE[] = "goodmusic.mp3";

// What the frame loop keeps besides the game's state: the next game's seed, the game being recorded and
// the replays kept so far.
struct Play
{
    GameSeed seeds;
    ReplayStore store;
};

// The recording of the game in progress; static, as the game allocates nothing and it is too large for a
// stack.
static ReplayRecorder recorder;
static unsigned char replayScratch[REPLAY_MAX_BYTES];

// Runs the rules on this frame's input, recording it while a game runs; true if a game ended in it.
static bool UpdateRecordedGame(GameState *state, Play *play, PlayerInput input)
{
    if (state->playState != Playing)
    {
        return UpdateGame(state, input);
    }
    RecordReplayFrame(&recorder, input);
    // A press while a game runs is only looked at once the hit test has ended it, when it starts the next
    // game at once and zeroes the score and the frame count. So the rules run without it, the ended game is
    // kept, and then the press does what the rules' last stage does with it.
    bool ended = UpdateGame(state, PlayerInput{input.mouse, false});
    if (ended)
    {
        if (FinishReplay(&recorder, state->frameCount, state->score))
        {
            KeepReplay(&play->store, recorder.bytes, recorder.size, replayScratch);
            if (recorder.ticket[0] != '\0')
            {
                SendBoardGame(recorder.bytes, recorder.size); // a game played on a board's ticket
            }
        }
        if (state->playState == Waiting && input.leftPressed)
        {
            StartGame(state);
        }
    }
    return ended;
}

// Runs one frame: the music, the rules on this frame's input, the save of a finished game, the picture.
static void UpdateFrame(GameState *state, Play *play, Music music)
{
    UpdateMusicStream(music);
    PlayerInput input = {GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT)};
    bool wasPlaying = state->playState == Playing;
    bool ended = UpdateRecordedGame(state, play, input);
    // A game that started in this frame (frameCount still 0) is seeded before its first spawn can draw.
    if (state->playState == Playing && state->frameCount == 0 && (ended || !wasPlaying))
    {
        BoardTicket board;
        if (TakeBoardTicket(&board))
        {
            GiveNextGameSeed(&play->seeds, board.seed, board.ticket);
        }
        char ticket[REPLAY_TICKET_MAX + 1];
        uint32_t seed = SeedNewGame(&play->seeds, ticket);
        if (ticket[0] != '\0')
        {
            NoteBoardGameStart(ticket); // the board counts real time from now
        }
        BeginReplay(&recorder, seed, BuildReplayGenerator(), state->nextSlot, ticket);
    }
    // A save never waits: while another program holds hs.txt it is tried again in the next frame.
    if (ended || state->highScoreUnsaved)
    {
        SaveHighScore(state);
    }
    DrawFrame(state);
}

// Plays the game from start-up to shut-down; 0 once the window is closed.
static int PlayGame(void)
{
    InitWindow(SCREEN_WIDTH, SCREEN_HEIGHT, WINDOW_TITLE);
    InitAudioDevice();
    Music music = LoadMusicStream(MUSIC_FILE); // loops until unloaded
    PlayMusicStream(music);
    SetTargetFPS(TARGET_FPS);

    GameState state = {}; // its start values are the play defaults (game_state.h)
    Play play = {};
    recorder.recording = false; // nothing carries over from an earlier run in the same process (the tests)
    LoadHighScore(&state);
    StartBoardClient(); // only when the player named a board
    state.player.position = GetMousePosition();
    ClearHazards(&state); // empty from the record's creation already; start-up's last step says so

    while (!WindowShouldClose())
    {
        UpdateFrame(&state, &play, music);
    }

    // Nothing is saved here: a game cut short by closing the window does not count.
    UnloadMusicStream(music);
    CloseAudioDevice();
    CloseWindow();
    FinishHighScoreSave(&state); // a finished game's save still held up by another program
    StopBoardClient();           // the last game's replay, still on its way, gets a few seconds
    return 0;
}

static int Usage(void)
{
    printf("usage: korvandel                          play\n"
           "       korvandel --replay FILE            show a replay in the window\n"
           "       korvandel --replay FILE --gif OUT  render a replay as an animated GIF\n"
           "       korvandel --verify FILE            check a replay: exit 0 if it holds, 1 if not, 2 if no "
           "replay\n");
    fflush(stdout);
    return 2;
}

// Plays with no arguments; the replay modes take a file.
int main(int argc, char **argv)
{
    if (argc <= 1)
    {
        return PlayGame();
    }
    if (argc == 3 && strcmp(argv[1], "--verify") == 0)
    {
        return VerifyReplayFile(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "--replay") == 0)
    {
        int shown = ShowReplay(argv[2]);
#ifdef __EMSCRIPTEN__
        // The page has no console to show the refusal in: a file that is no replay leaves it to play.
        if (shown == VERIFY_NOT_A_REPLAY)
        {
            return PlayGame();
        }
#endif
        return shown;
    }
    if (argc == 5 && strcmp(argv[1], "--replay") == 0 && strcmp(argv[3], "--gif") == 0)
    {
        return RenderReplayGif(argv[2], argv[4]);
    }
    return Usage();
}
