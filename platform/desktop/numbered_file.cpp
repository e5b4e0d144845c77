// numbered_file.cpp: the first free number of a kind of file, created exclusively.

#include "numbered_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Tries the names from 000 up until one can be created or a failure other than "exists" stops it.
int ClaimNumberedFile(const char *stem, const char *extension, char *name, size_t nameSize, int *number)
{
    for (int n = 0; n < NUMBERED_FILES; ++n)
    {
        snprintf(name, nameSize, "%s%03d%s", stem, n, extension);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            *number = n;
            return fd;
        }
        if (errno != EEXIST)
        {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}
