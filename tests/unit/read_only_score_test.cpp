// A read-only hs.txt, on every system the game builds for (under wine for Windows): its player meant it to
// stay, so the save keeps it, warns once when it keeps a better score in memory only.

#include "high_score.h"
#include "scratch_folder.h"
#include "stand_in.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Whether this process may write a file whose permissions say no, as root may on POSIX. Windows' read-only
// attribute holds for every user.
static bool WritesReadOnlyFiles(void)
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

static int WarningCount(void)
{
    int warnings = 0;
    for (const StandInCall &call : StandInCalls())
    {
        warnings += call.name == "TraceLog" && call.numbers[0] == LOG_WARNING ? 1 : 0;
    }
    return warnings;
}

class ReadOnlyScore : public InScratchFolder
{
};

TEST_F(ReadOnlyScore, AReadOnlyFileIsKeptAndTheBestStaysInMemory)
{
    WriteFile("hs.txt", "5");
    // No write bit for anyone: chmod 444 on POSIX, the read-only attribute on Windows.
    fs::permissions("hs.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    StandInReset({});
    GameState state = {};
    LoadHighScore(&state);
    EXPECT_EQ(state.highScore, 5);
    SaveHighScore(&state); // a game below the best: nothing is lost, nothing to warn
    EXPECT_EQ(WarningCount(), 0);
    state.highScore = 70; // a game of 70 ended
    SaveHighScore(&state);
    SaveHighScore(&state);
    EXPECT_EQ(state.highScore, 70);
    bool replaced = WritesReadOnlyFiles();
    EXPECT_EQ(WarningCount(), replaced ? 0 : 1);
    EXPECT_TRUE((fs::status("hs.txt").permissions() & fs::perms::owner_write) == fs::perms::none);
    EXPECT_EQ(ReadFile("hs.txt"), replaced ? "70" : "5");

    // Made writable again, the next save stores the best.
    fs::permissions("hs.txt", fs::perms::owner_write, fs::perm_options::add);
    SaveHighScore(&state);
    EXPECT_EQ(ReadFile("hs.txt"), "70");
}
