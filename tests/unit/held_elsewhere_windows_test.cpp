// hs.txt held by another program on Windows (under wine): one that opened it sharing only reading, or
// sharing nothing, stops a save as a copy of the game holding the lock does. The save waits, tried again
// each frame, and at the window's close for a moment; the old number is kept meanwhile. The holder is a
// program of its own (tests/windows/hold_file.cpp), as the other program is on a player's machine.

#include "high_score.h"
#include "holder.h"
#include "scratch_folder.h"
#include "stand_in.h"

#include <string>
#include <vector>

namespace
{

const char WAITS[] = "FILEIO: [hs.txt] High score save waits: another program holds the file";
const char STILL_HELD[] =
    "FILEIO: [hs.txt] High score could not be saved: another program still holds the file";

// The warnings logged since the last reset.
std::vector<std::string> Warnings(void)
{
    std::vector<std::string> warnings;
    for (const StandInCall &call : StandInCalls())
    {
        if (call.name == "TraceLog" && call.numbers[0] == LOG_WARNING)
        {
            warnings.push_back(call.text);
        }
    }
    return warnings;
}

class HeldElsewhere : public InScratchFolder
{
  protected:
    void SetUp() override
    {
        InScratchFolder::SetUp();
        StandInReset({});
    }
};

const char *const SHARINGS[] = {"read", "none"};

} // namespace

TEST_F(HeldElsewhere, TheSaveWaitsEachFrameAndIsMadeOnceTheHolderLetsGo)
{
    for (const char *sharing : SHARINGS)
    {
        SCOPED_TRACE(sharing);
        StandInReset({});
        WriteFile("hs.txt", "25");
        Holder *holder = Hold("hs.txt", sharing);
        GameState state = {};
        state.highScore = 40; // a game of 40 has just ended
        SaveHighScore(&state);
        EXPECT_TRUE(state.highScoreUnsaved);
        SaveHighScore(&state); // the next frame's try
        EXPECT_TRUE(state.highScoreUnsaved);
        EXPECT_EQ(Warnings(), std::vector<std::string>{WAITS});
        if (std::string(sharing) == "read")
        {
            EXPECT_EQ(ReadFile("hs.txt"), "25"); // held sharing nothing, not even this test may read it
        }
        LetGo(holder, true);
        SaveHighScore(&state);
        EXPECT_FALSE(state.highScoreUnsaved);
        EXPECT_EQ(Warnings(), std::vector<std::string>{WAITS});
        EXPECT_EQ(ReadFile("hs.txt"), "40");
        EndHolder(holder);
    }
}

TEST_F(HeldElsewhere, AtTheWindowsCloseTheSaveWaitsAMomentForTheHolder)
{
    for (const char *sharing : SHARINGS)
    {
        for (bool letsGo : {true, false})
        {
            SCOPED_TRACE(std::string(sharing) + (letsGo ? ", lets go" : ", holds on"));
            StandInReset({});
            WriteFile("hs.txt", "25");
            Holder *holder = Hold("hs.txt", sharing);
            GameState state = {};
            state.highScore = 40;
            SaveHighScore(&state);
            ASSERT_TRUE(state.highScoreUnsaved);
            if (letsGo)
            {
                LetGo(holder, false); // it lets go while the save waits
            }
            FinishHighScoreSave(&state);
            EXPECT_FALSE(state.highScoreUnsaved);
            const std::vector<std::string> expected =
                letsGo ? std::vector<std::string>{WAITS} : std::vector<std::string>{WAITS, STILL_HELD};
            EXPECT_EQ(Warnings(), expected);
            if (!letsGo)
            {
                LetGo(holder, true);
            }
            EndHolder(holder);
            EXPECT_EQ(ReadFile("hs.txt"), letsGo ? "40" : "25");
        }
    }
}
