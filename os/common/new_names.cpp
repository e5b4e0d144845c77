// common/new_names.cpp: the names given to new files before they are renamed into place, the same on every
// system, so that a leftover of a write that died tells whose it was.

#include "os/files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char NEW_NAME_SUFFIX[] = ".new"; // the new file is <path>.<pid>-<attempt>.new

// Writes the name.
void NewFileName(char *name, size_t nameSize, const char *path, long processId, int attempt)
{
    snprintf(name, nameSize, "%s.%ld-%d%s", path, processId, attempt, NEW_NAME_SUFFIX);
}

// Reads the owner back out of a name made by NewFileName.
long NewFileNameOwner(const char *name, const char *path)
{
    size_t pathLength = strlen(path);
    if (strncmp(name, path, pathLength) != 0 || name[pathLength] != '.')
    {
        return -1;
    }
    const char *pid = name + pathLength + 1;
    const char *dash = pid;
    while (*dash >= '0' && *dash <= '9')
    {
        dash++;
    }
    if (*dash != '-')
    {
        return -1; // and nothing past the name's end is read
    }
    const char *attempt = dash + 1;
    const char *suffix = attempt;
    while (*suffix >= '0' && *suffix <= '9')
    {
        suffix++;
    }
    // Written by "%ld-%d": no leading zeros, no sign, each part at least one digit.
    bool digitsOk = dash > pid && pid[0] != '0' && dash - pid <= 9 && suffix > attempt &&
                    (attempt[0] != '0' || suffix == attempt + 1);
    if (!digitsOk || strcmp(suffix, NEW_NAME_SUFFIX) != 0)
    {
        return -1;
    }
    return strtol(pid, nullptr, 10);
}
