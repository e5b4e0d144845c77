// fuzz_folder.cpp: the fuzz run's folder, made under TMPDIR, else under /dev/shm where it can be, else /tmp.

#include "fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

static char folder[4096];
static int startFolder = -1;

// Ends the run: a fuzz target that cannot set up its file has nothing to test.
[[noreturn]] static void Fail(const char *what)
{
    perror(what);
    abort();
}

// Removes the folder if the run left it empty; rmdir refuses one that is not.
static void RemoveFuzzFolder(void)
{
    rmdir(folder);
}

// Makes the folder under the first base that takes one.
static void MakeFuzzFolder(void)
{
    const char *tmp = getenv("TMPDIR");
    const char *bases[] = {tmp != nullptr && tmp[0] == '/' ? tmp : "/dev/shm", "/dev/shm", "/tmp"};
    for (const char *base : bases)
    {
        snprintf(folder, sizeof folder, "%s/korvandel-fuzz-XXXXXX", base);
        if (mkdtemp(folder) != nullptr)
        {
            atexit(RemoveFuzzFolder);
            return;
        }
    }
    Fail("korvandel fuzz: no folder could be made under TMPDIR, /dev/shm or /tmp");
}

void EnterFuzzFolder(void)
{
    if (startFolder < 0)
    {
        startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (startFolder < 0)
        {
            Fail("korvandel fuzz: the current folder");
        }
        MakeFuzzFolder();
    }
    if (chdir(folder) != 0)
    {
        Fail(folder);
    }
}

void LeaveFuzzFolder(void)
{
    if (fchdir(startFolder) != 0)
    {
        Fail("korvandel fuzz: back to the starting folder");
    }
}

void WriteFuzzFile(const char *name, const uint8_t *data, size_t size)
{
    const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
    {
        Fail(name);
    }
    size_t done = 0;
    while (done < size)
    {
        const ssize_t wrote = write(file, data + done, size - done);
        if (wrote <= 0)
        {
            Fail(name);
        }
        done += (size_t)wrote;
    }
    close(file);
}

void ClearFuzzFolder(const char *name)
{
    unlink(name);
    DIR *entries = opendir(".");
    if (entries == nullptr)
    {
        Fail(folder);
    }
    for (const dirent *entry = readdir(entries); entry != nullptr; entry = readdir(entries))
    {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        {
            fprintf(stderr, "korvandel fuzz: %s was left behind in %s\n", entry->d_name, folder);
            abort();
        }
    }
    closedir(entries);
}
