// The desktop backend's system functions, on every system it builds for: the frame wait never ends
// before its deadline, and files go to the disk byte for byte.

#include "scratch_folder.h"
#include "system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace
{

constexpr int64_t FREEZE_NS = 1000000000; // far longer than any wait asked for: only a hang fails

class SystemFiles : public InScratchFolder
{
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

} // namespace

TEST(SystemClock, SleepUntilNeverReturnsBeforeItsDeadline)
{
    const struct
    {
        const char *what;
        int64_t aheadNs;
    } rows[] = {
        {"a deadline already passed", -1000000},    {"a deadline of now", 0},
        {"a tenth of a millisecond ahead", 100000}, {"one frame at 240 fps ahead", 4166667},
        {"ten milliseconds ahead", 10000000},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        const int64_t deadline = MonotonicNs() + row.aheadNs;
        SleepUntil(deadline);
        const int64_t woke = MonotonicNs();
        EXPECT_GE(woke, deadline);
        EXPECT_LT(woke - deadline, FREEZE_NS);
    }
}

TEST_F(SystemFiles, WhatIsWrittenIsReadBackByteForByte)
{
    // Line ends, a carriage return, Ctrl+Z and a zero byte: what a text-mode file would change or end at.
    const std::string rows[] = {
        std::string("\n", 1),
        std::string("\r\n", 2),
        std::string("line\nline\r\n", 11),
        std::string("\x1a after", 7),
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),
    };
    int n = 0;
    for (const std::string &bytes : rows)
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

TEST_F(SystemFiles, ANewFileNeverReplacesOne)
{
    WriteFile("taken", "kept");
    errno = 0;
    EXPECT_EQ(CreateNewFile("taken"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile("taken"), "kept");
}

TEST_F(SystemFiles, OnlyANonEmptyRegularFileIsOpenedForReading)
{
    WriteFile("empty", "");
    std::filesystem::create_directory("folder");
    EXPECT_EQ(ReadThrough("missing"), "(none: does not exist)");
    EXPECT_EQ(ReadThrough("empty"), "(none: is empty)");
    EXPECT_EQ(ReadThrough("folder"), "(none: is a folder)");
}

TEST_F(SystemFiles, WriteFileAtOverwritesInPlaceAndTheNextWriteGoesOnAtTheEnd)
{
    FILE *file = CreateNewFile("patched");
    ASSERT_NE(file, nullptr);
    fputs("abcdef", file); // still buffered: WriteFileAt sends it first
    ASSERT_TRUE(WriteFileAt(file, 1, "XY", 2));
    fputs("gh", file);
    ASSERT_EQ(fclose(file), 0);
    EXPECT_EQ(ReadFile("patched"), "aXYdefgh");
}
