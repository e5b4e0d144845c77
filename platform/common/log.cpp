// log.cpp: TraceLog, one flushed "LEVEL: text" line on standard output per call.

#include "os/held_signals.h"
#include "raylib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Writes one "LEVEL: text" line to stdout; a fatal line ends the process.
void TraceLog(int logLevel, const char *text, ...)
{
    const char *level = nullptr;
    switch (logLevel)
    {
    case LOG_INFO:
        level = "INFO";
        break;
    case LOG_WARNING:
        level = "WARNING";
        break;
    case LOG_ERROR:
        level = "ERROR";
        break;
    case LOG_FATAL:
        level = "FATAL";
        break;
    default:
        return;
    }
    // A reader of our output that has gone away, or a log file at its size limit, fails the line but never
    // ends the game.
    const HeldSignals held = HoldWriteSignals();
    // One lock for the whole line, so a line from another thread cannot split it.
    flockfile(stdout);
    fputs(level, stdout);
    fputs(": ", stdout);
    if (text != nullptr)
    {
        va_list args;
        va_start(args, text);
        vfprintf(stdout, text, args);
        va_end(args);
    }
    fputc('\n', stdout);
    fflush(stdout);
    funlockfile(stdout);
    ReleaseWriteSignals(&held);
    if (logLevel == LOG_FATAL)
    {
        exit(1);
    }
}
