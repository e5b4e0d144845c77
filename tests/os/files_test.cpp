// os/'s files, on every system it builds for: files go to the disk byte for byte, a new file never
// replaces one, a whole file is read whole or not at all, and a file written into place holds the old
// bytes or the new, never through a link.

#include "os/files.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

class OsFiles : public InScratchFolder
{
  protected:
    // The names in the scratch folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The whole content of a file read through OpenRegularFileForReading, or "(none: " and why ")".
std::string ReadThrough(const char *name)
{
    const char *why = nullptr;
    FILE *file = OpenRegularFileForReading(name, &why);
    if (file == nullptr)
    {
        return std::string("(none: ") + (why != nullptr ? why : "no reason") + ")";
    }
    std::string content;
    for (int c = fgetc(file); c != EOF; c = fgetc(file))
    {
        content.push_back(static_cast<char>(c));
    }
    fclose(file);
    return content;
}

// Line ends, a carriage return, Ctrl+Z and a zero byte: what a text-mode file would change or end at.
const std::string BINARY_ROWS[] = {
    std::string("\n", 1),
    std::string("\r\n", 2),
    std::string("line\nline\r\n", 11),
    std::string("\x1a after", 7),
    std::string("\x89PNG\r\n\x1a\n\0\0", 10),
};

} // namespace

TEST_F(OsFiles, WhatIsWrittenIsReadBackByteForByte)
{
    int n = 0;
    for (const std::string &bytes : BINARY_ROWS)
    {
        const std::string name = "file" + std::to_string(n++);
        SCOPED_TRACE(name);
        FILE *file = CreateNewFile(name.c_str());
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        ASSERT_EQ(fclose(file), 0);
        EXPECT_EQ(ReadFile(name.c_str()), bytes);
        EXPECT_EQ(ReadThrough(name.c_str()), bytes);
    }
}

TEST_F(OsFiles, ANewFileNeverReplacesOne)
{
    WriteFile("taken", "kept");
    errno = 0;
    EXPECT_EQ(CreateNewFile("taken"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile("taken"), "kept");
}

TEST_F(OsFiles, OnlyANonEmptyRegularFileIsOpenedForReading)
{
    WriteFile("empty", "");
    std::filesystem::create_directory("folder");
    EXPECT_EQ(ReadThrough("missing"), "(none: does not exist)");
    EXPECT_EQ(ReadThrough("empty"), "(none: is empty)");
    EXPECT_EQ(ReadThrough("folder"), "(none: is a folder)");
}

TEST_F(OsFiles, WriteFileAtOverwritesInPlaceAndTheNextWriteGoesOnAtTheEnd)
{
    FILE *file = CreateNewFile("patched");
    ASSERT_NE(file, nullptr);
    fputs("abcdef", file); // still buffered: WriteFileAt sends it first
    ASSERT_TRUE(WriteFileAt(file, 1, "XY", 2));
    fputs("gh", file);
    ASSERT_EQ(fclose(file), 0);
    EXPECT_EQ(ReadFile("patched"), "aXYdefgh");
}

TEST_F(OsFiles, AWholeFileIsReadWholeOrNotAtAll)
{
    WriteFile("empty", "");
    WriteFile("four", "abcd");
    WriteFile("five", "abcde");
    std::filesystem::create_directory("folder");
    const struct
    {
        const char *name;
        OsFileOutcome outcome;
        const char *content;
    } rows[] = {
        {"missing", OS_FILE_MISSING, ""},   {"empty", OS_FILE_DONE, ""},
        {"four", OS_FILE_DONE, "abcd"},     {"five", OS_FILE_TOO_LARGE, ""}, // the capacity is four bytes
        {"folder", OS_FILE_NO_CONTENT, ""}, {"missing/below", OS_FILE_MISSING, ""},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.name);
        char buffer[4] = {};
        size_t length = 99;
        EXPECT_EQ(ReadWholeFile(row.name, buffer, sizeof buffer, &length).outcome, row.outcome);
        EXPECT_EQ(std::string(buffer, length), row.content);
    }
}

TEST_F(OsFiles, AFileWrittenIntoPlaceHoldsExactlyTheNewBytesAndNothingIsLeftBeside)
{
    std::filesystem::create_directory("replays");
    for (const std::string &bytes : BINARY_ROWS)
    {
        SCOPED_TRACE(bytes.size());
        ASSERT_EQ(WriteWholeFile("replays/game.rep", bytes.data(), bytes.size()).outcome, OS_FILE_DONE);
        EXPECT_EQ(ReadFile("replays/game.rep"), bytes);
        char back[16] = {};
        size_t length = 0;
        ASSERT_EQ(ReadWholeFile("replays/game.rep", back, sizeof back, &length).outcome, OS_FILE_DONE);
        EXPECT_EQ(std::string(back, length), bytes);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"replays"});
    std::vector<std::string> inside;
    for (const auto &entry : std::filesystem::directory_iterator("replays"))
    {
        inside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(inside, std::vector<std::string>{"game.rep"});
}

TEST_F(OsFiles, AFileIsNotWrittenWhereItsFolderIsMissing)
{
    EXPECT_EQ(WriteWholeFile("nowhere/game.rep", "x", 1).outcome, OS_FILE_MISSING);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(OsFiles, NewFileNamesTellTheirOwner)
{
    char name[64];
    NewFileName(name, sizeof name, "replays/game.rep", 4321, 7);
    EXPECT_STREQ(name, "replays/game.rep.4321-7.new");
    EXPECT_EQ(NewFileNameOwner(name, "replays/game.rep"), 4321);
    const char *notOurs[] = {"replays/game.rep", "replays/game.rep.4321", "replays/game.rep.4321-7.tmp",
                             "replays/game.rep.-1-0.new", "replays/other.4321-7.new"};
    for (const char *other : notOurs)
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(NewFileNameOwner(other, "replays/game.rep"), -1);
    }
}

#ifndef _WIN32

TEST_F(OsFiles, AWriteIntoPlaceReplacesALinkAtTheNameAndNeverWhatItNames)
{
    WriteFile("elsewhere", "kept");
    std::filesystem::create_symlink("elsewhere", "game.rep");
    ASSERT_EQ(WriteWholeFile("game.rep", "new", 3).outcome, OS_FILE_DONE);
    EXPECT_EQ(ReadFile("elsewhere"), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink("game.rep"));
    EXPECT_EQ(ReadFile("game.rep"), "new");
}

TEST_F(OsFiles, AFifoIsRefusedWithoutWaitingOnIt)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    char buffer[4];
    size_t length = 0;
    EXPECT_EQ(ReadWholeFile("pipe", buffer, sizeof buffer, &length).outcome, OS_FILE_NO_CONTENT);
    EXPECT_EQ(ReadThrough("pipe"), "(none: is not a regular file)");
}

// A write past the file-size limit (a full disk as far as the write can tell) leaves the old file, and
// the SIGXFSZ it raises ends nothing: run in a child, so the limit and any signal stay there.
TEST_F(OsFiles, AWriteCutShortLeavesTheOldFileAndEndsNothing)
{
    WriteFile("game.rep", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const rlimit small = {4, 4};
        setrlimit(RLIMIT_FSIZE, &small);
        const OsFileResult written = WriteWholeFile("game.rep", "longer than four", 16);
        _exit(written.outcome == OS_FILE_TOO_LARGE && written.systemError == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile("game.rep"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"game.rep"});
}

#endif
