// The high-score file: reading what a player or an older run left, and saving so that a crash, a kill or a
// full disk never loses the old number.

#include "high_score.h"
#include "scratch_folder.h"
#include "stand_in.h"

#include <filesystem>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

class HighScoreFile : public InScratchFolder
{
  protected:
    void SetUp() override
    {
        // The base SetUp has to be called by hand because this override replaces it. The reset
        // after it gives each test an empty warning list.
        InScratchFolder::SetUp();
        StandInReset({});
    }

    static GameState Saving(int highScore)
    {
        GameState state = {};
        state.highScore = highScore;
        return state;
    }

    // The warnings logged since the last reset.
    static std::vector<std::string> Warnings(void)
    {
        std::vector<std::string> warnings;
        for (const StandInCall &call : StandInCalls())
        {
            // The first number of a TraceLog call is its level. The name is tested first because
            // other calls may carry no numbers at all.
            if (call.name == "TraceLog" && call.numbers[0] == LOG_WARNING)
            {
                warnings.push_back(call.text);
            }
        }
        return warnings;
    }
};

struct LoadRow
{
    const char *what;
    const char *content; // nullptr: no file
    int highScore;
};

TEST_F(HighScoreFile, LoadsTheLeadingWholeNumber)
{
    // Anything that is not a whole number fitting 32 bits leaves the start value, here 0.
    const LoadRow rows[] = {
        {"plain", "57", 57},
        {"blanks before, newline after", " \t 57\n", 57},
        {"text after the number", "57 points", 57},
        {"signed", "-12", -12},
        {"plus sign", "+8", 8},
        {"leading zeros", "00000000000000000042", 42},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"missing", nullptr, 0},
        {"empty", "", 0},
        {"not a number", "abc", 0},
        {"sign only", "-", 0},
        {"just too large", "2147483648", 0},
        {"just too small", "-2147483649", 0},
        {"far too large", "99999999999999999999999", 0},
    };
    for (const LoadRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        // Without this the missing row would read the file of the row before it. Removing a file
        // that does not exist is no error.
        std::filesystem::remove("hs.txt");
        if (row.content != nullptr)
        {
            WriteFile("hs.txt", row.content);
        }
        GameState state = {};
        LoadHighScore(&state);
        EXPECT_EQ(state.highScore, row.highScore);
        // Loading must neither change the file nor create one.
        EXPECT_EQ(ReadFile("hs.txt"), row.content != nullptr ? row.content : "(missing)");
    }
}

TEST_F(HighScoreFile, ADirectoryNamedLikeTheFileReadsAsNoScore)
{
    // On Linux a directory can be opened for reading and only the read itself fails, so a
    // successful open does not prove there is a number.
    std::filesystem::create_directory("hs.txt");
    GameState state = {};
    LoadHighScore(&state);
    EXPECT_EQ(state.highScore, 0);
}

TEST_F(HighScoreFile, SavesJustTheDigitsAndLeavesNothingBehind)
{
    // The largest value stays last, because the reload after the loop expects to find it in the
    // file.
    const std::pair<int, const char *> rows[] = {
        {80, "80"}, {0, "0"}, {-3, "-3"}, {2147483647, "2147483647"}};
    for (const auto &[highScore, content] : rows)
    {
        // Each save replaces an existing two-digit number. Saving 0 over 57 would leave a stray 7
        // if the old content were not dropped.
        WriteFile("hs.txt", "57");
        GameState state = Saving(highScore);
        SaveHighScore(&state);
        EXPECT_EQ(ReadFile("hs.txt"), content);
        EXPECT_FALSE(std::filesystem::exists("hs.txt.new"));
    }
    GameState reread = {};
    LoadHighScore(&reread);
    EXPECT_EQ(reread.highScore, 2147483647);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(HighScoreFile, WritesInPlaceWhereNoNewFileCanBeMade)
{
    WriteFile("hs.txt", "57");
    // The directory blocks the name hs.txt.new, so the save has to fall back to writing hs.txt
    // directly. That still stores the number, so no warning is expected.
    std::filesystem::create_directory("hs.txt.new"); // stands in for a folder that takes no new file
    GameState state = Saving(91);
    SaveHighScore(&state);
    EXPECT_EQ(ReadFile("hs.txt"), "91");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(HighScoreFile, AnUnwritableFileWarnsAndGoesOn)
{
    // With directories at both names, the new file and the direct write both fail. The score in
    // memory must survive, and one warning gives the system's reason.
    std::filesystem::create_directory("hs.txt");
    std::filesystem::create_directory("hs.txt.new");
    GameState state = Saving(12);
    SaveHighScore(&state);
    EXPECT_EQ(state.highScore, 12);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"FILEIO: [hs.txt] High score could not be saved: Is a directory"});

    // Renaming over a directory fails as well; the new file is cleaned up.
    std::filesystem::remove("hs.txt.new");
    // Drops the first warning, so the next check counts only what the second save logs.
    StandInReset({});
    SaveHighScore(&state);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"FILEIO: [hs.txt] High score could not be saved: Is a directory"});
    EXPECT_FALSE(std::filesystem::exists("hs.txt.new"));
}

TEST_F(HighScoreFile, AWriteCutShortByAFullDiskKeepsTheOldNumber)
{
    WriteFile("hs.txt", "57");
    // The file-size limit holds for a whole process, so it is set in a child and the test runner
    // keeps its own limits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // One byte may be written, then the file-size limit acts like a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // Saving 80 takes two bytes, so the write fails partway through the number.
        rlimit limit = {1, 1};
        setrlimit(RLIMIT_FSIZE, &limit);
        StandInReset({});
        GameState state = Saving(80);
        SaveHighScore(&state);
        // The exit status is the child's only report: 0 for a single warning with the expected
        // reason, 3 otherwise. _exit ends the copied process without running the test runner's
        // exit handlers or flushing its buffered output a second time.
        _exit(Warnings().size() == 1 && Warnings()[0].find("File too large") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save went on after the failed write and warned once";
    // A full disk must not lead to the direct write used when no new file can be made: that would
    // cut the old 57 down before failing.
    EXPECT_EQ(ReadFile("hs.txt"), "57");
    EXPECT_FALSE(std::filesystem::exists("hs.txt.new"));
}
