// numbered_file.cpp: the first free number of a kind of file, created exclusively.

#include "numbered_file.h"
#include "os/files.h"

#include "raylib.h"

#include <cerrno>
#include <cstring>

// Tries the names from 000 up until one can be created or a failure other than "exists" stops it.
FILE *ClaimNumberedFile(NumberedKind kind, char *name, size_t nameSize, int *number)
{
    for (int n = 0; n < NUMBERED_FILES; ++n)
    {
        snprintf(name, nameSize, "%s%03d%s", kind.stem, n, kind.extension);
        FILE *file = CreateNewFile(name);
        if (file != nullptr)
        {
            *number = n;
            return file;
        }
        if (errno != EEXIST)
        {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] %s could not be created: %s", name, kind.what,
                     strerror(errno));
            return nullptr;
        }
    }
    TraceLog(LOG_WARNING, "SYSTEM: %s %s: %s000%s to %s%03d%s all exist", kind.what, kind.undone, kind.stem,
             kind.extension, kind.stem, NUMBERED_FILES - 1, kind.extension);
    return nullptr;
}
