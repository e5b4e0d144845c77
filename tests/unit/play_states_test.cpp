// Starting and ending a game: what is reset, what carries over, and the high score kept at the end.

#include "gameplay.h"
#include "high_score.h"
#include "scratch_folder.h"
#include "stand_in.h"

// A state in the middle of a long game, with hazards in flight.
static GameState MidGame(void)
{
    GameState state = {};
    state.playState = Playing;
    state.frameCount = 5000;
    state.spawnInterval = 80;
    state.hazardSpeed = 1.0f;
    state.pointsPerHazard = 1.2f;
    state.score = 33.3f;
    state.highScore = 40;
    state.nextSlot = 17;
    for (int slot = 0; slot < MAX_HAZARDS; slot += 3)
    {
        state.hazards[slot] = Hazard{400.0f, 400.0f, 0.0f, 20.0f, 1.0f, 1};
    }
    return state;
}

TEST(StartGame, ResetsOnlyStateScoreAndFrameCounter)
{
    GameState state = MidGame();
    state.playState = Waiting;
    StartGame(&state);
    EXPECT_EQ(state.playState, Playing);
    EXPECT_EQ(state.score, 0.0f);
    EXPECT_EQ(state.frameCount, 0);
    // Recomputed by the next frame's UpdateDifficulty before anything uses them.
    EXPECT_EQ(state.spawnInterval, 80);
    EXPECT_EQ(state.hazardSpeed, 1.0f);
    EXPECT_EQ(state.pointsPerHazard, 1.2f);
    EXPECT_EQ(state.nextSlot, 17);
    EXPECT_EQ(state.highScore, 40);
}

// Everything UpdateGame may change, for comparing two frames' outcomes.
static void ExpectSameState(const GameState &a, const GameState &b)
{
    EXPECT_EQ(a.playState, b.playState);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.spawnInterval, b.spawnInterval);
    EXPECT_EQ(a.hazardSpeed, b.hazardSpeed);
    EXPECT_EQ(a.pointsPerHazard, b.pointsPerHazard);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.highScore, b.highScore);
    EXPECT_EQ(a.nextSlot, b.nextSlot);
    EXPECT_EQ(a.player.position.x, b.player.position.x);
    EXPECT_EQ(a.player.position.y, b.player.position.y);
    for (int slot = 0; slot < MAX_HAZARDS; slot++)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(a.hazards[slot].active, b.hazards[slot].active);
        if (a.hazards[slot].active != 0)
        {
            EXPECT_EQ(a.hazards[slot].x, b.hazards[slot].x);
            EXPECT_EQ(a.hazards[slot].y, b.hazards[slot].y);
            EXPECT_EQ(a.hazards[slot].heading, b.hazards[slot].heading);
        }
    }
}

TEST(UpdateGame, AClickWhilePlayingChangesNothing)
{
    // A frame that spawns (frame 5056 is a multiple of its interval, 79) and one that does not.
    const int32_t framesBefore[] = {5055, 5000};
    for (int32_t frameCount : framesBefore)
    {
        SCOPED_TRACE("frame " + std::to_string(frameCount + 1));
        GameState outcome[2];
        for (int clicked = 0; clicked < 2; clicked++)
        {
            StandInScript script;
            script.randomValues = {2, 300}; // from the left, far from the player
            StandInReset(script);
            InitWindow(800, 800, "test");
            GameState state = MidGame();
            state.frameCount = frameCount;
            EXPECT_FALSE(UpdateGame(&state, PlayerInput{{100.0f, 700.0f}, clicked == 1}));
            outcome[clicked] = state;
        }
        EXPECT_EQ(outcome[1].playState, Playing);
        EXPECT_EQ(outcome[1].frameCount, frameCount + 1);
        ExpectSameState(outcome[0], outcome[1]);
    }
}

class EndGameTest : public InScratchFolder
{
};

struct EndRow
{
    float score;
    int storedHighScore;
    int highScore;
    const char *file;
};

// The rule itself writes nothing; the frame loop saves after it, and the save writes the new best.
TEST_F(EndGameTest, KeepsTheBetterWholeScoreAndTheSaveAfterItAlwaysRewritesTheFile)
{
    // The best changes only to a strictly higher whole score. Best scores beyond float's exact range, up to
    // the largest the file can hold, come through a game unchanged; a score beyond the 32-bit range
    // saturates instead of wrapping.
    const EndRow rows[] = {
        {12.9f, 12, 12, "12"},
        {13.2f, 12, 13, "13"},
        {80.6f, 57, 80, "80"},
        {3.0f, 57, 57, "57"},
        {0.0f, -5, 0, "0"},
        {57.0f, 57, 57, "57"},
        {0.0f, 2147483647, 2147483647, "2147483647"},
        {0.0f, 2147483584, 2147483584, "2147483584"},
        {0.0f, 16777217, 16777217, "16777217"},
        {16777216.0f, 16777217, 16777217, "16777217"},
        {16777218.0f, 16777217, 16777218, "16777218"},
        {0.0f, -2147483647 - 1, 0, "0"},
        {3.0e9f, 5, 2147483647, "2147483647"},
    };
    for (const EndRow &row : rows)
    {
        SCOPED_TRACE(std::to_string(row.score) + " over " + std::to_string(row.storedHighScore));
        WriteFile("hs.txt", "stale");
        StandInReset({});
        GameState state = MidGame();
        state.score = row.score;
        state.highScore = row.storedHighScore;
        EndGame(&state);
        EXPECT_EQ(ReadFile("hs.txt"), "stale");
        SaveHighScore(&state);

        EXPECT_EQ(state.playState, Waiting);
        EXPECT_EQ(state.highScore, row.highScore);
        EXPECT_EQ(state.score, row.score); // the Waiting screen shows the ended game's score
        EXPECT_EQ(ReadFile("hs.txt"), row.file);
        for (const Hazard &hazard : state.hazards)
        {
            EXPECT_EQ(hazard.active, 0);
        }
    }
}
