// numbered_file.h: claiming a new numbered file (screenshots, recordings) without replacing any other.

#ifndef KORVANDEL_NUMBERED_FILE_H
#define KORVANDEL_NUMBERED_FILE_H

#include <cstddef>

// How many numbers a kind of file has: NNN runs from 000 to 999.
constexpr int NUMBERED_FILES = 1000;

// Creates "<stem>NNN<extension>" in the working directory for the smallest NNN whose file does not exist,
// exclusively (O_EXCL), so a file that appears meanwhile is never replaced. Returns the open descriptor and
// fills `name` and `number`. Returns -1 with errno set when nothing was created: EEXIST when all thousand
// names are taken, otherwise why the first free name could not be created (then `name` holds that name).
int ClaimNumberedFile(const char *stem, const char *extension, char *name, size_t nameSize, int *number);

#endif // KORVANDEL_NUMBERED_FILE_H
