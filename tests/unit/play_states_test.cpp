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
    state.lastSpawnSlot = 17;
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
    EXPECT_EQ(state.lastSpawnSlot, 17);
    EXPECT_EQ(state.highScore, 40);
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
