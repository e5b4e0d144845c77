// A folder the player may not write (Program Files, say) on Windows, under wine: the save says that the
// folder cannot be written, once, rather than blaming another program and waiting for it. ctest makes the
// folder beforehand, immutable (chattr +i), since root, which runs these tests, ignores permission bits.

#include "high_score.h"
#include "stand_in.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <stdio.h>

#include <string>
#include <vector>

static std::vector<std::string> Warnings(void)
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

TEST(UnwritableFolder, TheSaveSaysTheFolderCannotBeWrittenAndWaitsForNobody)
{
    ASSERT_EQ(_chdir("Z:" KORVANDEL_UNWRITABLE_FOLDER), 0) << "no folder " KORVANDEL_UNWRITABLE_FOLDER;
    FILE *probe = fopen("probe", "wb");
    if (probe != nullptr)
    {
        fclose(probe);
        remove("probe");
        GTEST_SKIP() << "the folder could be written: chattr +i was refused here";
    }
    StandInReset({});
    GameState state = {};
    LoadHighScore(&state);
    EXPECT_EQ(state.highScore, 25);
    state.highScore = 40;
    SaveHighScore(&state);
    EXPECT_FALSE(state.highScoreUnsaved);
    FinishHighScoreSave(&state);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
    EXPECT_EQ(warnings[0].rfind(
                  "FILEIO: [hs.txt] High score could not be saved: this folder cannot be written (", 0),
              0u)
        << warnings[0];
}
