// high_score.cpp: the high-score file. It is opened and closed within each call, never held open.
//
// Reading opens hs.txt without blocking and reads it only if it is a regular file, so a FIFO or a device
// planted there reads as no number at once. A file that is there but cannot be read (no permission, a
// failing disk) may hold a better score than this run knows, so the run keeps it and never replaces it.
//
// Two copies of the game may share a folder. A save therefore takes an flock on hs.txt itself, reads it
// again and writes the higher of the file's number and its own, which also becomes the best in memory. A
// save replaces hs.txt by renaming, so a copy that waited for the lock may hold it on a file that is no
// longer at the name: it checks that the file it locked is still hs.txt, and otherwise locks again. A
// missing hs.txt is first created empty, so that there is something to lock; empty reads as no number, just
// like missing. No lock file is needed, so none is ever left behind.
//
// Saving writes a new file under a fresh name (created with O_EXCL, so it can never be an existing file or
// a link), flushes it to disk and renames it over hs.txt, so hs.txt always holds the old number or the new.
// Only where the folder refuses new files is hs.txt rewritten in place, and never truncated first: the file
// is grown with zero bytes if the new number is longer, the digits are written at the start followed by
// one blank if the old file goes on, and the file is then cut to the digits. Zero bytes and blanks both end
// a number, so every step reads as the old number or the new. A file-size limit makes a save fail and warn
// rather than end the game with SIGXFSZ.

#include "high_score.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static const char HIGH_SCORE_FILE[] = "hs.txt";
static const int LOCK_TRIES = 8;          // a file replaced this often while waiting is no copy of this game
static const int NEW_NAME_TRIES = 100;    // fresh names tried for the new file before giving up
static const mode_t NEW_FILE_MODE = 0666; // less the umask, as for any plain new file

// What reading hs.txt found.
enum ReadOutcome
{
    READ_NUMBER,    // a whole number that fits 32 bits
    READ_NO_NUMBER, // missing, not a regular file, or holding no such number: it may be replaced
    READ_FAILED,    // there but unreadable: it may hold a better score, so it is kept
};

struct FileNumber
{
    ReadOutcome outcome;
    int32_t value;
    int error; // errno, when READ_FAILED
};

// Reads an open file a few bytes at a time, so no buffer of the file's size is needed.
struct ByteReader
{
    int file;
    unsigned char buffer[64];
    ssize_t length;
    ssize_t next;
    int error; // errno of a failed read, else 0
};

// The next byte of the file, or -1 at its end or on a failed read.
static int NextByte(ByteReader *reader)
{
    if (reader->next == reader->length)
    {
        ssize_t got = 0;
        do
        {
            got = read(reader->file, reader->buffer, sizeof reader->buffer);
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
        {
            reader->error = got < 0 ? errno : 0;
            return -1;
        }
        reader->length = got;
        reader->next = 0;
    }
    return reader->buffer[reader->next++];
}

// Reads an optionally signed decimal integer after any blanks, as "%d" would, but rejects one outside the
// 32-bit range instead of leaving it undefined. Whatever follows the digits is ignored.
static FileNumber ReadNumberFrom(int file)
{
    ByteReader reader = {file, {}, 0, 0, 0};
    FileNumber none = {READ_NO_NUMBER, 0, 0};
    int c = NextByte(&reader);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
    {
        c = NextByte(&reader);
    }
    bool negative = c == '-';
    if (c == '-' || c == '+')
    {
        c = NextByte(&reader);
    }
    long long magnitude = 0;
    bool anyDigit = false;
    for (; c >= '0' && c <= '9'; c = NextByte(&reader))
    {
        anyDigit = true;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<long long>(INT32_MAX) + 1)
        {
            return none;
        }
    }
    if (reader.error != 0)
    {
        return FileNumber{READ_FAILED, 0, reader.error};
    }
    long long number = negative ? -magnitude : magnitude;
    if (!anyDigit || number > INT32_MAX)
    {
        return none;
    }
    return FileNumber{READ_NUMBER, static_cast<int32_t>(number), 0};
}

// What a failure to open hs.txt for reading means: missing is no number, anything else is unreadable.
static FileNumber OpenFailure(int error)
{
    return error == ENOENT ? FileNumber{READ_NO_NUMBER, 0, 0} : FileNumber{READ_FAILED, 0, error};
}

// Logs that hs.txt holds a number this run cannot read, so the run will leave the file alone.
static void WarnKept(int error)
{
    TraceLog(LOG_WARNING, "FILEIO: [%s] High score could not be read, so the file is kept: %s",
             HIGH_SCORE_FILE, strerror(error));
}

// Logs why the high score could not be saved.
static void WarnNotSaved(int error)
{
    TraceLog(LOG_WARNING, "FILEIO: [%s] High score could not be saved: %s", HIGH_SCORE_FILE, strerror(error));
}

void LoadHighScore(GameState *state)
{
    // Non-blocking, so that opening a FIFO returns at once; only a regular file is then read.
    int file = open(HIGH_SCORE_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FileNumber found = OpenFailure(errno);
    if (file >= 0)
    {
        struct stat info;
        if (fstat(file, &info) != 0)
        {
            found = FileNumber{READ_FAILED, 0, errno};
        }
        else
        {
            found = S_ISREG(info.st_mode) ? ReadNumberFrom(file) : FileNumber{READ_NO_NUMBER, 0, 0};
        }
        close(file);
    }
    if (found.outcome == READ_NUMBER)
    {
        state->highScore = found.value;
    }
    if (found.outcome == READ_FAILED)
    {
        state->keepHighScoreFile = true;
        WarnKept(found.error);
    }
}

// Opens and locks the file at hs.txt, creating it empty if there is none, and reads its number. The lock
// is held on *lock until the caller closes it; *lock stays -1 where there is no regular file to lock.
static FileNumber LockAndRead(int *lock)
{
    FileNumber none = {READ_NO_NUMBER, 0, 0};
    for (int attempt = 0; attempt < LOCK_TRIES; attempt++)
    {
        int file = open(HIGH_SCORE_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0 && errno == ENOENT)
        {
            // O_EXCL follows no link, so a dangling link at the name creates nothing.
            file = open(HIGH_SCORE_FILE, O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, NEW_FILE_MODE);
            if (file < 0 && errno == EEXIST)
            {
                continue; // something took the name meanwhile
            }
            if (file < 0)
            {
                return none; // nothing there to lose, and the save will say why it cannot write either
            }
        }
        if (file < 0)
        {
            return OpenFailure(errno);
        }
        struct stat locked;
        struct stat named;
        if (fstat(file, &locked) != 0 || !S_ISREG(locked.st_mode))
        {
            close(file);
            return none; // a FIFO or a directory holds no number; the save replaces it or says why not
        }
        if (flock(file, LOCK_EX) == 0 && stat(HIGH_SCORE_FILE, &named) == 0 &&
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
        {
            *lock = file;
            return ReadNumberFrom(file);
        }
        close(file); // replaced while this save waited: lock the file now at the name
    }
    return none; // the name never settled, as with a dangling link: save without the lock
}

// Writes all of the bytes, going on after a short write so that a full disk reports its error.
static bool WriteAll(int file, const char *bytes, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(file, bytes, length);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written < 0)
        {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Creates a new file beside hs.txt under a fresh name, never an existing file or link. Returns -1 with
// errno set if the folder takes none.
static int CreateNewFile(char *name, size_t nameSize)
{
    for (int attempt = 0; attempt < NEW_NAME_TRIES; attempt++)
    {
        snprintf(name, nameSize, "%s.%ld-%d.new", HIGH_SCORE_FILE, static_cast<long>(getpid()), attempt);
        int file = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
        if (file >= 0 || errno != EEXIST)
        {
            return file;
        }
    }
    return -1;
}

// Closes a file the caller has finished with; true if `done` and the close succeeded. errno keeps the
// first failure, the caller's rather than the close's.
static bool CloseFinished(int file, bool done)
{
    int error = errno;
    bool closed = close(file) == 0;
    if (!done)
    {
        errno = error;
    }
    return done && closed;
}

// Writes the digits to the new file, flushes it to disk and closes it; errno tells the first failure.
static bool FinishNewFile(int file, const char *digits, size_t length)
{
    return CloseFinished(file, WriteAll(file, digits, length) && fsync(file) == 0);
}

// Whether a failure to create the new file means the folder refuses new files (its permissions), rather
// than that writing anything at all would fail.
static bool FolderRefusesNewFile(int error)
{
    return error == EACCES || error == EPERM;
}

// Rewrites hs.txt in place so that it reads as the old number or the new at every instant; errno tells
// the failure. A link at hs.txt is never written through.
static bool RewriteInPlace(const char *digits, size_t length)
{
    int file = open(HIGH_SCORE_FILE, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
    {
        return false;
    }
    struct stat info;
    bool done = fstat(file, &info) == 0;
    if (done && !S_ISREG(info.st_mode))
    {
        errno = EINVAL;
        done = false;
    }
    size_t size = done ? static_cast<size_t>(info.st_size) : 0;
    // The digits, and one blank that ends the number where the old file goes on past them.
    char text[16];
    size_t textLength = length;
    memcpy(text, digits, length);
    if (size > length)
    {
        text[textLength++] = ' ';
    }
    // A write past the file-size limit would be cut short, leaving a wrong number: fail before it.
    rlimit limit;
    if (done && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        textLength > limit.rlim_cur)
    {
        errno = EFBIG;
        done = false;
    }
    // Growing first means the write needs no new room; the zero bytes it adds end the old number.
    done = done && (size >= length || ftruncate(file, static_cast<off_t>(length)) == 0);
    done = done && pwrite(file, text, textLength, 0) == static_cast<ssize_t>(textLength);
    done = done && (size <= length || ftruncate(file, static_cast<off_t>(length)) == 0);
    done = done && fsync(file) == 0;
    return CloseFinished(file, done);
}

// Writes the number to hs.txt, through a new file where the folder takes one, and warns on failure.
static void WriteHighScore(int32_t value)
{
    char digits[16];
    size_t length = static_cast<size_t>(snprintf(digits, sizeof digits, "%d", value));

    // Past a file-size limit a write must fail like any other, not end the game.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previous;
    sigaction(SIGXFSZ, &ignore, &previous);

    char newName[64];
    int file = CreateNewFile(newName, sizeof newName);
    if (file < 0 && FolderRefusesNewFile(errno))
    {
        if (!RewriteInPlace(digits, length))
        {
            WarnNotSaved(errno);
        }
    }
    else if (file < 0)
    {
        WarnNotSaved(errno); // a full disk, say: rewriting hs.txt in place could not do better
    }
    else if (!FinishNewFile(file, digits, length) || rename(newName, HIGH_SCORE_FILE) != 0)
    {
        int error = errno;
        unlink(newName);
        WarnNotSaved(error);
    }

    sigaction(SIGXFSZ, &previous, nullptr);
}

void SaveHighScore(GameState *state)
{
    if (state->keepHighScoreFile)
    {
        TraceLog(LOG_WARNING, "FILEIO: [%s] High score not saved: the file could not be read and is kept",
                 HIGH_SCORE_FILE);
        return;
    }
    int lock = -1;
    FileNumber found = LockAndRead(&lock);
    if (found.outcome == READ_FAILED)
    {
        state->keepHighScoreFile = true;
        WarnKept(found.error);
    }
    else
    {
        if (found.outcome == READ_NUMBER && found.value > state->highScore)
        {
            state->highScore = found.value; // another copy of the game saved a better score meanwhile
        }
        WriteHighScore(state->highScore);
    }
    if (lock >= 0)
    {
        close(lock); // releases the lock
    }
}
