// os/'s score file, on every system it builds for: the promises the rules in the game's high_score.cpp
// rely on, checked through the calls themselves, two open files standing for two copies of the game.

#include "os/score_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

const char PATH[] = "hs.txt";

class ScoreFileSeam : public InScratchFolder
{
  protected:
    // Opens PATH, failing the test if it cannot.
    ScoreFile Open(bool create = false)
    {
        ScoreFile file = {-1};
        EXPECT_EQ(OpenScoreFile(PATH, create, &file).outcome, OS_FILE_DONE);
        return file;
    }

    // The whole file, read through the seam.
    static std::string ReadAll(ScoreFile file)
    {
        std::string content;
        unsigned char buffer[4];
        size_t got = 0;
        while (ReadScoreFile(file, buffer, sizeof buffer, &got).outcome == OS_FILE_DONE && got > 0)
        {
            content.append(reinterpret_cast<const char *>(buffer), got);
        }
        return content;
    }

    // Writes a new file beside PATH and puts it in PATH's place.
    static OsFileOutcome Save(const std::string &bytes, ScoreFile like)
    {
        char newName[256];
        OsFileResult written =
            WriteNewScoreFile(PATH, like, bytes.data(), bytes.size(), newName, sizeof newName);
        return written.outcome != OS_FILE_DONE ? written.outcome : ReplaceScoreFile(newName, PATH).outcome;
    }

    // The names in the folder besides PATH.
    std::vector<std::string> Others() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename() != PATH)
            {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
};

} // namespace

TEST_F(ScoreFileSeam, OpeningTellsMissingFromWhatHoldsNoNumber)
{
    ScoreFile file = {-1};
    EXPECT_EQ(OpenScoreFile(PATH, false, &file).outcome, OS_FILE_MISSING);
    EXPECT_EQ(file.handle, -1);
    std::filesystem::create_directory(PATH);
    EXPECT_EQ(OpenScoreFile(PATH, true, &file).outcome, OS_FILE_NO_CONTENT);
    EXPECT_EQ(file.handle, -1);
}

TEST_F(ScoreFileSeam, CreatingMakesAnEmptyFileToLock)
{
    ScoreFile file = Open(true);
    EXPECT_EQ(LockScoreFile(file, 0).outcome, OS_FILE_DONE);
    EXPECT_EQ(ReadAll(file), "");
    CloseScoreFile(file);
    EXPECT_EQ(ReadFile(PATH), "");
}

TEST_F(ScoreFileSeam, TheLockShutsOutASecondHolderButNoReader)
{
    WriteFile(PATH, "57\r\n");
    ScoreFile first = Open();
    ScoreFile second = Open();
    ASSERT_EQ(LockScoreFile(first, 0).outcome, OS_FILE_DONE);
    EXPECT_EQ(LockScoreFile(second, 0).outcome, OS_FILE_BUSY);
    EXPECT_EQ(LockScoreFile(second, 20).outcome, OS_FILE_BUSY);
    EXPECT_EQ(ReadAll(second), "57\r\n"); // bytes as they are: no line ends translated
    CloseScoreFile(first);
    EXPECT_EQ(LockScoreFile(second, 0).outcome, OS_FILE_DONE);
    CloseScoreFile(second);
}

TEST_F(ScoreFileSeam, ASaveReplacesTheFileWhileCopiesHoldItOpenAndLocked)
{
    WriteFile(PATH, "5");
    ScoreFile holder = Open();
    ScoreFile waiter = Open();
    ASSERT_EQ(LockScoreFile(holder, 0).outcome, OS_FILE_DONE);
    EXPECT_EQ(ReadAll(holder), "5"); // read under the lock, as a save does before it writes
    EXPECT_EQ(Save("80", holder), OS_FILE_DONE);
    EXPECT_EQ(ReadFile(PATH), "80");
    // A copy that waited on the old file learns that it is no longer hs.txt.
    EXPECT_FALSE(ScoreFileIsAt(holder, PATH));
    EXPECT_FALSE(ScoreFileIsAt(waiter, PATH));
    CloseScoreFile(holder);
    CloseScoreFile(waiter);
    EXPECT_EQ(Others(), std::vector<std::string>{}); // once the save lets go, only hs.txt is left
    ScoreFile reopened = Open();
    EXPECT_TRUE(ScoreFileIsAt(reopened, PATH));
    EXPECT_EQ(ReadAll(reopened), "80");
    CloseScoreFile(reopened);
}

TEST_F(ScoreFileSeam, ARewriteInPlaceReadsAsTheNewNumber)
{
    const struct
    {
        const char *old;
        const char *bytes;
        const char *after; // a blank or zero bytes end a number
    } rows[] = {
        {"5", "80", "80"},
        {"12345", "80", "80"},
        {"", "7", "7"},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.old);
        WriteFile(PATH, row.old);
        const std::string bytes = row.bytes;
        EXPECT_EQ(RewriteScoreFileInPlace(PATH, bytes.data(), bytes.size()).outcome, OS_FILE_DONE);
        EXPECT_EQ(ReadFile(PATH), row.after);
    }
}

TEST_F(ScoreFileSeam, LeftoversOfDeadSavesGoAndNothingElse)
{
    WriteFile(PATH, "3");
    const std::string kept[] = {"hs.txt.1-0.tmp", "other.1-0.new", "hs.txt.01-0.new", "hs.txt.x-0.new",
                                "hs.txt.12"};
    for (const std::string &name : kept)
    {
        WriteFile(name.c_str(), "9");
    }
    // No process runs with an id this high on either system: the save that made it died.
    WriteFile("hs.txt.999999999-0.new", "9");
    RemoveLeftoverScoreFiles(PATH);
    std::vector<std::string> left = Others();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}
