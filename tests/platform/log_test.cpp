// log_test.cpp: TraceLog's line format, its dropped levels and the fatal exit.

#include "test_support.h"

#include "raylib.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// Where standard output may go that cannot take a line, each made in a child that keeps every signal's
// default action.
struct UnwritableOutput
{
    const char *what;
    void (*make)(void);
};

const UnwritableOutput UNWRITABLE_OUTPUTS[] = {
    {"a pipe whose reader has gone (SIGPIPE)",
     []
     {
         int ends[2];
         if (pipe(ends) != 0)
         {
             _exit(2);
         }
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
     }},
    {"a file at the file-size limit (SIGXFSZ)",
     []
     {
         FILE *file = tmpfile(); // no name: nothing left behind
         const rlimit small = {16, 16};
         if (file == nullptr || setrlimit(RLIMIT_FSIZE, &small) != 0)
         {
             _exit(2);
         }
         dup2(fileno(file), STDOUT_FILENO);
     }},
};

} // namespace

// A line that cannot be written is lost, never the process; and the signals keep what the process chose.
TEST(LogDeathTest, AnUnwritableOutputEndsNothing)
{
    for (const UnwritableOutput &output : UNWRITABLE_OUTPUTS)
    {
        SCOPED_TRACE(output.what);
        EXPECT_EXIT(
            {
                signal(SIGPIPE, SIG_DFL);
                signal(SIGXFSZ, SIG_DFL);
                output.make();
                for (int i = 0; i < 3; ++i)
                {
                    TraceLog(LOG_WARNING, "a line of forty-odd characters, number %d", i);
                }
                sigset_t mask;
                pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                const bool untouched = signal(SIGPIPE, SIG_DFL) == SIG_DFL &&
                                       signal(SIGXFSZ, SIG_DFL) == SIG_DFL &&
                                       sigismember(&mask, SIGPIPE) == 0 && sigismember(&mask, SIGXFSZ) == 0;
                fprintf(stderr, "carried on\n");
                _exit(untouched ? 7 : 8);
            },
            testing::ExitedWithCode(7), "carried on");
    }
}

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
