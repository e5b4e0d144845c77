// score_file/names.cpp: the names a save gives its new file, the same on every system, so that a leftover
// of a save that died tells whose it was.

#include "score_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char NEW_NAME_SUFFIX[] = ".new"; // the new file is <path>.<pid>-<attempt>.new

// Writes the name.
void ScoreFileNewName(char *name, size_t nameSize, const char *path, long processId, int attempt)
{
    snprintf(name, nameSize, "%s.%ld-%d%s", path, processId, attempt, NEW_NAME_SUFFIX);
}

// Reads the owner back out of a name made by ScoreFileNewName.
long ScoreFileNewNameOwner(const char *name, const char *path)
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
    const char *attempt = dash + 1;
    const char *suffix = attempt;
    while (*suffix >= '0' && *suffix <= '9')
    {
        suffix++;
    }
    // Written by "%ld-%d": no leading zeros, no sign, each part at least one digit.
    bool digitsOk = dash > pid && pid[0] != '0' && dash - pid <= 9 && suffix > attempt &&
                    (attempt[0] != '0' || suffix == attempt + 1);
    if (*dash != '-' || !digitsOk || strcmp(suffix, NEW_NAME_SUFFIX) != 0)
    {
        return -1;
    }
    return strtol(pid, nullptr, 10);
}
