// short_writes.cpp: pwrite, defined in the test program, so the game's calls reach it before the C
// library's (see short_writes.h). Off, it is the system call itself.

#include "short_writes.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

static int writesSeen = -1; // -1: off; else the positioned writes made since the cut was turned on

void CutPositionedWritesShort(void)
{
    writesSeen = 0;
}

extern "C" ssize_t pwrite(int file, const void *bytes, size_t count, off_t offset)
{
    if (writesSeen >= 0)
    {
        writesSeen++;
        if (writesSeen == 1 && count > 1)
        {
            count = 1;
        }
        else if (writesSeen == 2)
        {
            errno = ENOSPC;
            return -1;
        }
    }
    return syscall(SYS_pwrite64, file, bytes, count, offset);
}

extern "C" ssize_t pwrite64(int file, const void *bytes, size_t count, off_t offset)
{
    return pwrite(file, bytes, count, offset);
}
