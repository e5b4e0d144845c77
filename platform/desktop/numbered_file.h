// numbered_file.h: claiming a new numbered file (screenshots, recordings) without replacing any other.

#ifndef KORVANDEL_NUMBERED_FILE_H
#define KORVANDEL_NUMBERED_FILE_H

#include <cstddef>
#include <cstdio>

// How many numbers a kind of file has: NNN runs from 000 to 999.
constexpr int NUMBERED_FILES = 1000;

// Creates "<stem>NNN<extension>" in the working directory for the smallest NNN whose file does not exist,
// exclusively, so a file that appears meanwhile is never replaced, and opens it for writing in binary mode.
// Returns the file and fills `name` and `number`. When nothing was created: logs a LOG_WARNING saying why
// (all thousand names taken, or why the first free name could not be created), naming `what` and what
// became of it (`what` "Screenshot", `undone` "not saved", say), and returns NULL.
struct NumberedKind
{
    const char *what;
    const char *undone;
    const char *stem;
    const char *extension;
};
FILE *ClaimNumberedFile(NumberedKind kind, char *name, size_t nameSize, int *number);

#endif // KORVANDEL_NUMBERED_FILE_H
