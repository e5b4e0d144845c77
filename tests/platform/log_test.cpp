// log_test.cpp: TraceLog's line format, its dropped levels and the fatal exit.

#include "test_support.h"

#include "raylib.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

struct LogCase
{
    int level;
    const char *expected; // "" when the level is dropped
};

const LogCase LOG_CASES[] = {
    {LOG_INFO, "INFO: value 7 of seven\n"},
    {LOG_WARNING, "WARNING: value 7 of seven\n"},
    {LOG_ERROR, "ERROR: value 7 of seven\n"},
    {LOG_TRACE, ""},
    {LOG_DEBUG, ""},
    {LOG_ALL, ""},
    {LOG_NONE, ""},
    {42, ""},
};

} // namespace

// Each level writes "LEVEL: text" with the printf arguments applied, or nothing.
TEST(LogTest, WritesOneLinePerKeptLevel)
{
    for (const LogCase &c : LOG_CASES)
    {
        StdoutCapture capture = BeginStdoutCapture();
        TraceLog(c.level, "value %d of %s", 7, "seven");
        EXPECT_EQ(EndStdoutCapture(capture), c.expected) << "level " << c.level;
    }
}

// A line is on stdout as soon as TraceLog returns, with no exit needed to flush it.
TEST(LogTest, LinesAreFlushedAtOnce)
{
    StdoutCapture capture = BeginStdoutCapture();
    TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened", "x.mp3");
    // Read the file behind stdout while it is still stdout: nothing may wait in a buffer.
    const std::string early = ReadFile(capture.path);
    EndStdoutCapture(capture);
    EXPECT_EQ(early, "WARNING: FILEIO: [x.mp3] Music file could not be opened\n");
}

// LOG_FATAL writes its line and ends the process with status 1.
TEST(LogDeathTest, FatalExitsWithStatusOne)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the death test matches what the child writes to stderr
            TraceLog(LOG_FATAL, "Failed to %s", "go on");
            _exit(0); // not reached
        },
        testing::ExitedWithCode(1), "FATAL: Failed to go on\n");
}
