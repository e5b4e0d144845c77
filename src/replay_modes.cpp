// replay_modes.cpp: checking a replay, showing it in the window, and rendering it as a GIF.

#include "replay_modes.h"

#include "draw.h"
#include "replay.h"
#include "replay_store.h"

#include <stdio.h>

#ifdef KORVANDEL_GIF_RENDER
#include "gif_render.h"

static constexpr int GIF_HOLD_FRAMES = 240; // the waiting screen after the game, in a GIF: a second
#endif

static constexpr int REPLAY_FPS = 240;             // the game's own pace
static const char MUSIC_FILE[] = "goodmusic.mp3";

static unsigned char
    replayBytes[REPLAY_MAX_BYTES]; // the file being replayed: static, as nothing is allocated

// Reads the replay file into replayBytes; REPLAY_OK and its size, or why it is no replay.
static ReplayStatus LoadReplayFile(const char *path, size_t *size)
{
    bool tooLarge = false;
    long got = ReadReplayFile(path, replayBytes, sizeof replayBytes, &tooLarge);
    if (tooLarge)
    {
        return REPLAY_TOO_LARGE;
    }
    if (got < 0)
    {
        return REPLAY_NOT_A_REPLAY;
    }
    *size = static_cast<size_t>(got);
    return REPLAY_OK;
}

// One line for a file that cannot be replayed.
static int Refuse(const char *path, ReplayStatus status, bool unreadable)
{
    if (unreadable)
    {
        printf("%s: cannot be read\n", path);
    }
    else
    {
        printf("%s: %s\n", path, ReplayStatusText(status));
    }
    fflush(stdout);
    return VERIFY_NOT_A_REPLAY;
}

int VerifyReplayFile(const char *path)
{
    size_t size = 0;
    ReplayStatus loaded = LoadReplayFile(path, &size);
    if (loaded != REPLAY_OK)
    {
        return Refuse(path, loaded, false);
    }
    ReplayCheck check = CheckReplay(replayBytes, size);
    if (check.status != REPLAY_OK)
    {
        return Refuse(path, check.status, false);
    }
    // Nine significant digits tell every float apart.
    if (check.matches)
    {
        printf("score %.9g after %d frames: matches the replay\n", static_cast<double>(check.score),
               check.framesPlayed);
    }
    else
    {
        printf("score %.9g after %d frames: the replay claims %.9g after %d frames\n",
               static_cast<double>(check.score), check.framesPlayed, static_cast<double>(check.info.score),
               check.info.frameCount);
    }
    fflush(stdout);
    return check.matches ? VERIFY_MATCHES : VERIFY_DIFFERS;
}

// Opens the replay at path for playing back: REPLAY_OK, or a refusal already printed.
static ReplayStatus OpenReplayFile(const char *path, ReplayReader *reader)
{
    size_t size = 0;
    ReplayStatus status = LoadReplayFile(path, &size);
    if (status == REPLAY_OK)
    {
        status = OpenReplay(reader, replayBytes, size);
    }
    if (status == REPLAY_OK && reader->info.generator != BuildReplayGenerator())
    {
        status = REPLAY_FOREIGN_GENERATOR;
    }
    if (status != REPLAY_OK)
    {
        Refuse(path, status, false);
    }
    return status;
}

// One frame of the replayed game: the next recorded input through the rules, until the game has ended.
static void ReplayFrame(GameState *state, ReplayReader *reader)
{
    if (state->playState != Playing || reader->framesRead >= reader->info.frameCount)
    {
        return;
    }
    PlayerInput input;
    if (NextReplayInput(reader, &input) != REPLAY_OK)
    {
        EndGame(state); // broken inputs end the show where they break
        return;
    }
    // A press while a game runs does nothing; in the game's last frame it would start another.
    UpdateGame(state, PlayerInput{input.mouse, false});
}

int ShowReplay(const char *path)
{
    ReplayReader reader;
    if (OpenReplayFile(path, &reader) != REPLAY_OK)
    {
        return VERIFY_NOT_A_REPLAY;
    }
    InitWindow(SCREEN_WIDTH, SCREEN_HEIGHT, "Korvandel vIvazod");
    InitAudioDevice();
    Music music = LoadMusicStream(MUSIC_FILE);
    PlayMusicStream(music);
    SetTargetFPS(REPLAY_FPS);

    // The high score shown after the game is the game's own: hs.txt is not read, let alone written.
    GameState state = {};
    StartReplayedGame(&state, &reader.info); // after InitWindow, which seeds the generator from the clock
    while (!WindowShouldClose())
    {
        UpdateMusicStream(music);
        ReplayFrame(&state, &reader);
        DrawFrame(&state);
    }
    UnloadMusicStream(music);
    CloseAudioDevice();
    CloseWindow();
    return 0;
}

int RenderReplayGif(const char *path, const char *gifPath)
{
    ReplayReader reader;
    if (OpenReplayFile(path, &reader) != REPLAY_OK)
    {
        return VERIFY_NOT_A_REPLAY;
    }
#ifdef KORVANDEL_GIF_RENDER
    if (!BeginGifRender(gifPath, SCREEN_WIDTH, SCREEN_HEIGHT))
    {
        return 1;
    }
    GameState state = {};
    StartReplayedGame(&state, &reader.info); // after the window, which seeds the generator from the clock
    // The game, then a second of the screen it ended on.
    int64_t frame = 0;
    int64_t holdUntil = -1;
    while (holdUntil < 0 || frame < holdUntil)
    {
        ReplayFrame(&state, &reader);
        DrawFrame(&state);
        RenderGifFrame(frame, REPLAY_FPS);
        frame += 1;
        if (holdUntil < 0 && state.playState != Playing)
        {
            holdUntil = frame + GIF_HOLD_FRAMES;
        }
    }
    if (!EndGifRender(frame, REPLAY_FPS))
    {
        return 1;
    }
    printf("%s: %lld frames of the game drawn\n", gifPath, static_cast<long long>(frame));
    fflush(stdout);
    return 0;
#else
    printf("%s: this build of the game cannot render a GIF without a window\n", gifPath);
    fflush(stdout);
    return 1;
#endif
}
