// high_score.cpp: the rules of the high-score file. The file is opened and closed within each call, never
// held open; what the machine does underneath is os/score_file.h's.
//
// Reading: an optional UTF-8 byte-order mark (an encoding mark some editors write, not content), blanks,
// an optional sign and digits; whatever follows is ignored. A number beyond 32 bits saturates, so no game
// replaces a huge stored best. The file is read in large blocks, and only as far as the number goes.
//
// A file that is there but cannot be read (no permission, a failing disk, no descriptor left) may hold a
// better score than this run knows, so a save never replaces it; each save reads it again, so it is kept
// only while it really cannot be read. A file this user could not open for writing (made read-only by its
// player) is kept too, though the save could replace it: the better score stays in memory, with one warning
// while it stays so.
//
// Two copies of the game may share a folder. A save therefore takes the file's lock, reads it
// again and writes the higher of the file's number and its own, which also becomes the best in memory. A
// save replaces hs.txt, so a copy that locked it may hold the lock on a file no longer at the name: it then
// locks again. On POSIX the lock is on hs.txt itself, so nothing is left behind; Windows cannot replace a
// file that is held open, so its lock is on hs.txt.lock beside it, which only a save killed while holding
// it leaves, for the next save to remove (os/windows/score_file.cpp).
//
// The lock is only ever tried, never waited for: any user who can read hs.txt can hold its lock for as long
// as they like, and the game must go on. While another program holds it, the finished game's best stays in
// memory and the frame loop tries again each frame; at shut-down one last try waits a moment.
//
// Saving writes a new file and puts it in place of hs.txt in one step, so hs.txt always holds the old number
// or the new. Where the folder refuses new files, the disk has no room for one, or hs.txt cannot be
// replaced (a file mounted onto the name), hs.txt is rewritten in place instead, which needs no new room
// for a number no longer than the file; a rewrite cut short puts the old bytes back.

#include "high_score.h"

#include "os/score_file.h"

#include <stdio.h>

static const char HIGH_SCORE_FILE[] = "hs.txt";
static const int LOCK_TRIES = 8;          // a file replaced this often while locking is no copy of this game
static const int EXIT_LOCK_WAIT_MS = 500; // the last try at shut-down; the window is already closed
static const size_t READ_BLOCK_SIZE = 65536; // a file of blanks before its number reads in few calls
// The block every read goes through: static, since a stack may be no larger than it (the page's is 64 KiB),
// and the game allocates nothing. Only the game's one thread reads hs.txt, one read at a time.
static unsigned char readBlock[READ_BLOCK_SIZE];
static const unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
static const long long MAGNITUDE_CAP = 2147483648LL; // past the 32-bit range; more digits change nothing

// What reading hs.txt found.
enum ReadOutcome
{
    READ_NUMBER,    // a whole number, saturated to 32 bits
    READ_NO_NUMBER, // missing, no regular file, or holding no number: it may be replaced
    READ_FAILED,    // there but unreadable: it may hold a better score, so it is kept
};

struct FileNumber
{
    ReadOutcome outcome;
    int32_t value;
    bool content; // READ_NO_NUMBER of a file that held something the game did not understand
    int error;    // the system's error, when READ_FAILED
};

// Where the reading rule stands after the bytes seen so far.
enum NumberStage
{
    STAGE_MARK,   // within a possible byte-order mark at the very start
    STAGE_BLANKS, // blanks before the number
    STAGE_SIGN,   // just after a sign
    STAGE_DIGITS, // within the digits
    STAGE_DONE,   // the number has ended, or there is none
};

struct NumberReader
{
    NumberStage stage;
    size_t markBytes; // bytes of the byte-order mark seen
    bool negative;
    bool anyDigit;
    bool content; // any byte beyond the mark and blanks
    long long magnitude;
};

static bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Takes one byte through the reading rule.
static void FeedByte(NumberReader *reader, unsigned char c)
{
    if (reader->stage == STAGE_MARK)
    {
        if (c == BYTE_ORDER_MARK[reader->markBytes])
        {
            reader->markBytes++;
            reader->stage = reader->markBytes == sizeof BYTE_ORDER_MARK ? STAGE_BLANKS : STAGE_MARK;
            return;
        }
        if (reader->markBytes > 0)
        {
            reader->content = true; // a broken mark is no mark
            reader->stage = STAGE_DONE;
            return;
        }
        reader->stage = STAGE_BLANKS;
    }
    if (reader->stage == STAGE_BLANKS && IsBlank(c))
    {
        return;
    }
    reader->content = true;
    if (reader->stage == STAGE_BLANKS && (c == '-' || c == '+'))
    {
        reader->negative = c == '-';
        reader->stage = STAGE_SIGN;
        return;
    }
    if (c < '0' || c > '9')
    {
        reader->stage = STAGE_DONE;
        return;
    }
    reader->stage = STAGE_DIGITS;
    reader->anyDigit = true;
    reader->magnitude = reader->magnitude * 10 + (c - '0');
    if (reader->magnitude > MAGNITUDE_CAP)
    {
        reader->magnitude = MAGNITUDE_CAP;
    }
}

// The number the bytes held, saturated to 32 bits.
static FileNumber NumberHeld(const NumberReader *reader)
{
    if (!reader->anyDigit)
    {
        return FileNumber{READ_NO_NUMBER, 0, reader->content, 0};
    }
    long long number = reader->negative ? -reader->magnitude : reader->magnitude;
    if (number > INT32_MAX)
    {
        number = INT32_MAX;
    }
    if (number < INT32_MIN)
    {
        number = INT32_MIN;
    }
    return FileNumber{READ_NUMBER, static_cast<int32_t>(number), true, 0};
}

// Reads the open file's number by the reading rule, in large blocks, stopping where the number ends.
static FileNumber ReadFileNumber(ScoreFile file)
{
    NumberReader reader = {STAGE_MARK, 0, false, false, false, 0};
    while (reader.stage != STAGE_DONE)
    {
        size_t got = 0;
        OsFileResult read = ReadScoreFile(file, readBlock, sizeof readBlock, &got);
        if (read.outcome != OS_FILE_DONE)
        {
            return FileNumber{READ_FAILED, 0, false, read.systemError};
        }
        if (got == 0)
        {
            break;
        }
        for (size_t i = 0; i < got && reader.stage != STAGE_DONE; i++)
        {
            FeedByte(&reader, readBlock[i]);
        }
    }
    return NumberHeld(&reader);
}

// What a file that could not be opened for reading means: nothing there, or nothing that can hold a
// number, is no number; anything else is unreadable.
static FileNumber OpenFailure(OsFileResult opened)
{
    if (opened.outcome == OS_FILE_MISSING || opened.outcome == OS_FILE_NO_CONTENT)
    {
        return FileNumber{READ_NO_NUMBER, 0, false, 0};
    }
    return FileNumber{READ_FAILED, 0, false, opened.systemError};
}

// Logs why the high score could not be saved: a folder that takes no file is said so plainly.
static void WarnNotSaved(OsFileResult result)
{
    if (result.outcome == OS_FILE_REFUSED)
    {
        TraceLog(LOG_WARNING,
                 "FILEIO: [%s] High score could not be saved: this folder cannot be written (%s)",
                 HIGH_SCORE_FILE, ScoreFileErrorText(result.systemError));
        return;
    }
    TraceLog(LOG_WARNING, "FILEIO: [%s] High score could not be saved: %s", HIGH_SCORE_FILE,
             ScoreFileErrorText(result.systemError));
}

void LoadHighScore(GameState *state)
{
    ScoreFile file = {-1};
    OsFileResult opened = OpenScoreFile(HIGH_SCORE_FILE, false, &file);
    FileNumber found = opened.outcome == OS_FILE_DONE ? ReadFileNumber(file) : OpenFailure(opened);
    CloseScoreFile(file);
    state->keepHighScoreFile = found.outcome == READ_FAILED;
    if (found.outcome == READ_NUMBER)
    {
        state->highScore = found.value;
    }
    else if (found.outcome == READ_FAILED)
    {
        TraceLog(LOG_WARNING, "FILEIO: [%s] High score could not be read, so the file is kept: %s",
                 HIGH_SCORE_FILE, ScoreFileErrorText(found.error));
    }
    else if (found.content)
    {
        TraceLog(LOG_WARNING, "FILEIO: [%s] High score file holds no number, so the next save replaces it",
                 HIGH_SCORE_FILE);
    }
}

// What locking and reading hs.txt came to.
struct LockedRead
{
    FileNumber found;
    ScoreFile file; // the file read, open until the save is done; the file of none where there was none
    bool locked;    // file holds the lock until closed
    bool busy;      // another program holds the lock
};

// Opens and locks the file at hs.txt, creating it empty if there is none, and reads its number. Where
// there is nothing to lock, or no lock to be had, the number is still read.
static LockedRead LockAndRead(int waitMilliseconds)
{
    LockedRead result = {{READ_NO_NUMBER, 0, false, 0}, {-1}, false, false};
    for (int attempt = 0; attempt < LOCK_TRIES; attempt++)
    {
        ScoreFile file = {-1};
        OsFileResult opened = OpenScoreFile(HIGH_SCORE_FILE, true, &file);
        if (opened.outcome != OS_FILE_DONE)
        {
            result.found = OpenFailure(opened);
            return result; // a FIFO or a folder: the save replaces it or says why not
        }
        OsFileResult locked = LockScoreFile(file, waitMilliseconds);
        if (locked.outcome == OS_FILE_BUSY)
        {
            CloseScoreFile(file);
            result.busy = true;
            return result;
        }
        result.locked = locked.outcome == OS_FILE_DONE;
        if (!result.locked || ScoreFileIsAt(file, HIGH_SCORE_FILE))
        {
            result.found =
                ReadFileNumber(file); // without a lock where there is none to be had, but never blind
            result.file = file;
            return result;
        }
        CloseScoreFile(file); // replaced while this save locked it: lock the file now at the name
    }
    return result; // the name never settled: save without the lock
}

// Writes the number to hs.txt, through a new file where one can be made, and warns on failure; busy
// where another program holds hs.txt so that it cannot be replaced (Windows), which is no failure yet.
static OsFileOutcome WriteHighScore(int32_t value, ScoreFile like)
{
    char digits[16];
    size_t length = static_cast<size_t>(snprintf(digits, sizeof digits, "%d", value));
    char newName[64];
    OsFileResult written = WriteNewScoreFile(HIGH_SCORE_FILE, like, digits, length, newName, sizeof newName);
    if (written.outcome == OS_FILE_DONE)
    {
        written = ReplaceScoreFile(newName, HIGH_SCORE_FILE);
    }
    if (written.outcome == OS_FILE_REFUSED || written.outcome == OS_FILE_NO_ROOM ||
        written.outcome == OS_FILE_FIXED)
    {
        written = RewriteScoreFileInPlace(HIGH_SCORE_FILE, digits, length);
    }
    if (written.outcome != OS_FILE_DONE && written.outcome != OS_FILE_BUSY)
    {
        WarnNotSaved(written);
    }
    return written.outcome;
}

// Leaves the save for the next frame while another program holds the file, saying so once.
static void SaveWaits(GameState *state, bool waitingAlready)
{
    if (!waitingAlready)
    {
        TraceLog(LOG_WARNING, "FILEIO: [%s] High score save waits: another program holds the file",
                 HIGH_SCORE_FILE);
    }
    state->highScoreUnsaved = true;
}

// One try at the save, waiting at most this long for the lock.
static void TrySave(GameState *state, int waitMilliseconds)
{
    LockedRead read = LockAndRead(waitMilliseconds);
    bool waitingAlready = state->highScoreUnsaved;
    if (read.busy)
    {
        SaveWaits(state, waitingAlready);
        return;
    }
    state->highScoreUnsaved = false;
    state->keepHighScoreFile = read.found.outcome == READ_FAILED;
    if (read.found.outcome == READ_NUMBER && read.found.value > state->highScore)
    {
        state->highScore = read.found.value; // another copy of the game saved a better score meanwhile
    }
    bool readOnly = read.found.outcome != READ_FAILED && ScoreFileIsReadOnly(HIGH_SCORE_FILE);
    bool better = read.found.outcome != READ_NUMBER || state->highScore > read.found.value;
    if (readOnly && better && !state->readOnlyHighScoreWarned)
    {
        TraceLog(
            LOG_WARNING,
            "FILEIO: [%s] High score file is read-only, so it is kept: the best score stays in this run only",
            HIGH_SCORE_FILE);
    }
    state->readOnlyHighScoreWarned = readOnly && (better || state->readOnlyHighScoreWarned);
    if (read.found.outcome == READ_FAILED)
    {
        TraceLog(LOG_WARNING, "FILEIO: [%s] High score not saved: the file could not be read and is kept",
                 HIGH_SCORE_FILE);
    }
    else if (!readOnly)
    {
        if (read.locked)
        {
            RemoveLeftoverScoreFiles(HIGH_SCORE_FILE); // no other copy saves while this one holds the lock
        }
        if (WriteHighScore(state->highScore, read.file) == OS_FILE_BUSY)
        {
            SaveWaits(state, waitingAlready);
        }
    }
    CloseScoreFile(read.file); // lets go of the lock
}

void SaveHighScore(GameState *state)
{
    TrySave(state, 0);
}

void FinishHighScoreSave(GameState *state)
{
    if (!state->highScoreUnsaved)
    {
        return;
    }
    TrySave(state, EXIT_LOCK_WAIT_MS);
    if (state->highScoreUnsaved)
    {
        state->highScoreUnsaved = false;
        TraceLog(LOG_WARNING,
                 "FILEIO: [%s] High score could not be saved: another program still holds the file",
                 HIGH_SCORE_FILE);
    }
}
