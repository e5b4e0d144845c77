// replay_games.cpp: games played on this build written as replays, and replays made elsewhere checked
// here, to show that a game is the same on every build (glibc, mingw-w64 under wine, musl under node).
//
//   replay_games play FOLDER COUNT   plays COUNT games of a wandering hand, writes FOLDER/game-N.rep
//   replay_games check FOLDER COUNT  checks FOLDER/game-0.rep to game-(COUNT-1).rep; prints how many match
//
// Each game's hand moves by a pseudo-random step each frame (its own generator, seeded by the game's
// number), mostly in the window and now and then out of it, clicking now and then.

#include "replay.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static ReplayRecorder recorder;
static unsigned char bytes[REPLAY_MAX_BYTES];

static uint32_t handState;

static uint32_t NextHand(void)
{
    handState = handState * 1664525u + 1013904223u;
    return handState >> 8;
}

// One game from seed `game`, recorded; false if it did not end within ten minutes.
static bool PlayOne(uint32_t game)
{
    handState = game * 2654435761u + 1;
    GameState state = {};
    state.nextSlot = static_cast<int32_t>(game % MAX_HAZARDS) - 1;
    UpdateGame(&state, PlayerInput{{0.0f, 0.0f}, true});
    SetRandomSeed(game * 7919u);
    BeginReplay(&recorder, game * 7919u, BuildReplayGenerator(), state.nextSlot, nullptr);
    float x = 400.0f;
    float y = 400.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    for (int frame = 1; frame <= 240 * 600; frame++)
    {
        vx += static_cast<float>(static_cast<int>(NextHand() % 7) - 3);
        vy += static_cast<float>(static_cast<int>(NextHand() % 7) - 3);
        vx *= 0.9f;
        vy *= 0.9f;
        x += vx;
        y += vy;
        x = x < -1200.0f ? -1200.0f : (x > 1900.0f ? 1900.0f : x);
        y = y < -1200.0f ? -1200.0f : (y > 1900.0f ? 1900.0f : y);
        // Whole pixels mostly, as a desktop gives; a quarter of the games on a scaled window's fractions.
        PlayerInput input = {{game % 4 == 0 ? x : static_cast<float>(static_cast<int>(x)),
                              game % 4 == 0 ? y : static_cast<float>(static_cast<int>(y))},
                             NextHand() % 50 == 0};
        RecordReplayFrame(&recorder, input);
        if (UpdateGame(&state, PlayerInput{input.mouse, false}))
        {
            return FinishReplay(&recorder, state.frameCount, state.score);
        }
    }
    return false;
}

int main(int argc, char **argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: replay_games play|check FOLDER COUNT\n");
        return 2;
    }
    int count = atoi(argv[3]);
    char name[512];
    if (strcmp(argv[1], "play") == 0)
    {
        long frames = 0;
        for (int game = 0; game < count; game++)
        {
            if (!PlayOne(static_cast<uint32_t>(game)))
            {
                fprintf(stderr, "game %d did not end\n", game);
                return 1;
            }
            frames += recorder.frames;
            snprintf(name, sizeof name, "%s/game-%d.rep", argv[2], game);
            FILE *file = fopen(name, "wb");
            if (file == nullptr || fwrite(recorder.bytes, 1, recorder.size, file) != recorder.size)
            {
                return 1;
            }
            fclose(file);
        }
        printf("%d games, %ld frames written\n", count, frames);
        return 0;
    }
    int matched = 0;
    for (int game = 0; game < count; game++)
    {
        snprintf(name, sizeof name, "%s/game-%d.rep", argv[2], game);
        FILE *file = fopen(name, "rb");
        size_t size = file != nullptr ? fread(bytes, 1, sizeof bytes, file) : 0;
        if (file != nullptr)
        {
            fclose(file);
        }
        ReplayCheck check = CheckReplay(bytes, size);
        if (check.matches)
        {
            matched += 1;
        }
        else
        {
            printf("game %d: %s, %d frames, score %.9g against %.9g\n", game, ReplayStatusText(check.status),
                   check.framesPlayed, static_cast<double>(check.score),
                   static_cast<double>(check.info.score));
        }
    }
    printf("%d of %d replays match\n", matched, count);
    return matched == count ? 0 : 1;
}
