// The high-score file against the operating system (label system): reading what a player or an older run
// left, and saving so that a crash, a kill, a full disk, a hostile file or a second copy of the game never
// loses the best number. Forks, seccomp filters, another user and mount namespaces, so apart from the unit
// tests.

#include "high_score.h"
#include "scratch_folder.h"
#include "short_writes.h"
#include "stand_in.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

// The system call rename() makes: the kernel's own rename where it has one (x86-64), renameat where it has
// only that (arm64), so SYS_rename names it everywhere.
#ifndef SYS_rename
#define SYS_rename SYS_renameat
#endif

static const uid_t ORDINARY_USER = 65534; // nobody: root ignores permission bits, so those cases drop to it

// What a forked child did: how it ended, what it warned and the high score it was left with.
struct ChildResult
{
    int status = 0;
    std::vector<std::string> warnings;
    int highScore = 0;

    bool ExitedNormally(void) const
    {
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// How a child is set up before it runs the high-score code.
struct ChildSetup
{
    bool ordinaryUser = false;   // owns the scratch folder and drops root
    bool readOnlyFolder = false; // the folder refuses new files (needs ordinaryUser to mean anything)
    long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes; -1 for none. SIGXFSZ keeps its default.
    long killAtSyscall = -1;     // a system call that kills the child at its first use, by seccomp
    long failSyscall = -1;       // a system call that fails with failError instead, by seccomp
    int failError = 0;
    unsigned failOnlyWithFlags = 0;   // fail failSyscall only where its third argument has these bits
    std::vector<long> doNothing = {}; // system calls that return 0 without doing anything, as the writes of a
                                      // faulty network or FUSE file system may
};

// The warnings logged since the last reset.
static std::vector<std::string> Warnings(void)
{
    std::vector<std::string> warnings;
    for (const StandInCall &call : StandInCalls())
    {
        if (call.name == "TraceLog" && call.numbers[0] == LOG_WARNING)
        {
            warnings.push_back(call.text);
        }
    }
    return warnings;
}

// Gives the folder and all it holds to the ordinary user and becomes that user, unless already one.
static void BecomeOrdinaryUser(const fs::path &folder)
{
    if (geteuid() != 0)
    {
        return;
    }
    lchown(folder.c_str(), ORDINARY_USER, ORDINARY_USER);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    {
        lchown(entry.path().c_str(), ORDINARY_USER, ORDINARY_USER);
    }
    if (setgid(ORDINARY_USER) != 0 || setuid(ORDINARY_USER) != 0)
    {
        _exit(90);
    }
}

// What FilterSyscall makes of a call: the process killed, or the call failing with an error, or the call
// returning 0 without doing anything.
enum SyscallFate
{
    KILLED,
    FAILS,
    RETURNS_ZERO,
};

// From now on, the process is killed at this system call, or the call fails with the error, or it returns
// 0; with flags, only calls whose third argument (open's flags) has those bits.
static void FilterSyscall(long number, SyscallFate fate, int error, unsigned flags)
{
    // The kernel returns minus the error number seccomp gives it: minus 0 is a call that did nothing.
    unsigned action = fate == KILLED  ? SECCOMP_RET_KILL_PROCESS
                      : fate == FAILS ? SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)
                                      : SECCOMP_RET_ERRNO;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | (flags != 0 ? BPF_JSET : BPF_JGE) | BPF_K, flags, 0, 1), // JGE 0: every call
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    {
        _exit(91);
    }
}

// Whether this system lets a program install a seccomp filter: qemu-user, which runs the arm64 build here,
// refuses every one, since the filter would judge qemu's own system calls.
static bool SeccompFiltersWork(void)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        sock_filter allowAll[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
        sock_fprog program = {1, allowAll};
        _exit(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#define SKIP_WITHOUT_SECCOMP_FILTERS()                                                                       \
    if (!SeccompFiltersWork())                                                                               \
    GTEST_SKIP() << "this system lets no program install a seccomp filter (as under qemu-user)"

// A child running `body` on a fresh state, and the pipe it reports through.
struct Child
{
    pid_t pid;
    int report;
};

static Child StartChild(const fs::path &folder, const ChildSetup &setup, int highScore,
                        const std::function<void(GameState *)> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return {-1, -1};
    }
    pid_t pid = fork();
    if (pid != 0)
    {
        close(fds[1]);
        return {pid, fds[0]};
    }
    close(fds[0]);
    alarm(20); // a save or load that blocks ends the child with SIGALRM, and the test reports it
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (setup.ordinaryUser)
    {
        BecomeOrdinaryUser(folder);
    }
    if (setup.readOnlyFolder)
    {
        chmod(folder.c_str(), 0555);
    }
    if (setup.fileSizeLimit >= 0)
    {
        rlimit limit = {static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    StandInReset({});
    GameState state = {};
    state.highScore = highScore;
    if (setup.killAtSyscall >= 0)
    {
        FilterSyscall(setup.killAtSyscall, KILLED, 0, 0);
    }
    if (setup.failSyscall >= 0)
    {
        FilterSyscall(setup.failSyscall, FAILS, setup.failError, setup.failOnlyWithFlags);
    }
    for (long number : setup.doNothing)
    {
        FilterSyscall(number, RETURNS_ZERO, 0, 0);
    }
    body(&state);
    std::string report = std::to_string(state.highScore) + "\n";
    for (const std::string &warning : Warnings())
    {
        report += warning + "\n";
    }
    // By writev, so that a case that makes write fail still reports.
    iovec part = {report.data(), report.size()};
    bool sent = writev(fds[1], &part, 1) == static_cast<ssize_t>(report.size());
    _exit(sent ? 0 : 92);
}

static ChildResult FinishChild(const Child &child)
{
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(child.report, buffer, sizeof buffer)) > 0;)
    {
        report.append(buffer, static_cast<size_t>(got));
    }
    close(child.report);
    ChildResult result;
    waitpid(child.pid, &result.status, 0);
    size_t end = report.find('\n');
    if (end != std::string::npos)
    {
        result.highScore = std::stoi(report.substr(0, end));
        for (size_t start = end + 1; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        {
            result.warnings.push_back(report.substr(start, end - start));
        }
    }
    return result;
}

// Runs `body` in a forked child set up as asked, and reports what it did.
static ChildResult RunInChild(const fs::path &folder, const ChildSetup &setup, int highScore,
                              const std::function<void(GameState *)> &body)
{
    return FinishChild(StartChild(folder, setup, highScore, body));
}

// The read system calls this process has made so far, from the kernel's I/O accounting; -1 where it has none.
static long ReadCallsSoFar(void)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
    {
        if (key == "syscr:")
        {
            return value;
        }
    }
    return -1;
}

static void Save(GameState *state)
{
    SaveHighScore(state);
}

static void Load(GameState *state)
{
    LoadHighScore(state);
}

class HighScoreFile : public InScratchFolder
{
  protected:
    void SetUp() override
    {
        InScratchFolder::SetUp();
        StandInReset({});
    }

    static GameState Saving(int highScore)
    {
        GameState state = {};
        state.highScore = highScore;
        return state;
    }

    // The names in the scratch folder, to show that no temporary file was left behind.
    static std::set<std::string> Names(void)
    {
        std::set<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

struct LoadRow
{
    const char *what;
    std::optional<std::string> content; // none: no file
    int highScore;
    bool warns = false; // something is there, but no number: the next save replaces it, so say so
};

static const char NO_NUMBER_WARNING[] = "FILEIO: [hs.txt] High score file holds no number, so the next save "
                                        "replaces it";

TEST_F(HighScoreFile, LoadsTheLeadingWholeNumber)
{
    // Anything that holds no whole number leaves the start value, here 0. Blanks and zero bytes after the
    // number end it: a rewrite in place passes through both. A number too large for 32 bits saturates, so
    // no game replaces it.
    const LoadRow rows[] = {
        {"plain", "57", 57},
        {"blanks before, newline after", " \t 57\n", 57},
        {"text after the number", "57 points", 57},
        {"blank padding after", "80    ", 80},
        {"zero bytes after", std::string("9\0\0\0\0", 5), 9},
        {"signed", "-12", -12},
        {"plus sign", "+8", 8},
        {"leading zeros", "00000000000000000042", 42},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "42",
         42},
        {"a byte-order mark and blanks", "\xEF\xBB\xBF  42\n", 42},
        {"just too large", "2147483648", 2147483647},
        {"far too large", "99999999999999999999999", 2147483647},
        {"thirty nines", std::string(30, '9'), 2147483647},
        {"just too small", "-2147483649", -2147483647 - 1},
        {"far too small", "-99999999999999999999999", -2147483647 - 1},
        {"missing", std::nullopt, 0},
        {"empty", "", 0},
        {"blanks only", " \n\t", 0},
        {"not a number", "abc", 0, true},
        {"sign only", "-", 0, true},
        {"a blank after the sign", "- 5", 0, true},
        {"a letter before the digits", "x57", 0, true},
        {"a leading zero byte",
         std::string("\0"
                     "42",
                     3),
         0, true},
        {"zero bytes only", std::string("\0\0", 2), 0, true},
        {"a byte-order mark twice",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "42",
         0, true},
        {"half a byte-order mark",
         "\xEF\xBB"
         "42",
         0, true},
    };
    for (const LoadRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove("hs.txt");
        if (row.content)
        {
            WriteFile("hs.txt", *row.content);
        }
        StandInReset({});
        GameState state = {};
        LoadHighScore(&state);
        EXPECT_EQ(state.highScore, row.highScore);
        EXPECT_FALSE(state.keepHighScoreFile);
        EXPECT_EQ(Warnings(),
                  row.warns ? std::vector<std::string>{NO_NUMBER_WARNING} : std::vector<std::string>{});
        EXPECT_EQ(ReadFile("hs.txt"), row.content ? *row.content : "(missing)");
    }
}

struct ShapeRow
{
    const char *what;
    std::function<void()> make; // plants the shape in the scratch folder, next to elsewhere/victim
};

TEST_F(HighScoreFile, HostileShapesAtLoadReadAsNoNumberAtOnce)
{
    const ShapeRow rows[] = {
        {"a FIFO", [] { mkfifo("hs.txt", 0666); }},
        {"a directory", [] { fs::create_directory("hs.txt"); }},
        {"a dangling link", [] { fs::create_symlink("elsewhere/none", "hs.txt"); }},
        {"a link to a FIFO",
         []
         {
             mkfifo("elsewhere/fifo", 0666);
             fs::create_symlink("elsewhere/fifo", "hs.txt");
         }},
    };
    for (const ShapeRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all("hs.txt");
        fs::remove_all("elsewhere");
        fs::create_directory("elsewhere");
        row.make();
        ChildResult result = RunInChild(folder, {}, 0, Load);
        EXPECT_TRUE(result.ExitedNormally())
            << "status " << result.status << ": a load that blocks never ends";
        EXPECT_EQ(result.highScore, 0);
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_FALSE(fs::exists("elsewhere/none"));
    }
}

TEST_F(HighScoreFile, ALinkAtTheFileIsReadThrough)
{
    fs::create_directory("elsewhere");
    WriteFile("elsewhere/best", "57");
    fs::create_symlink("elsewhere/best", "hs.txt");
    GameState state = {};
    LoadHighScore(&state);
    EXPECT_EQ(state.highScore, 57);
}

TEST_F(HighScoreFile, HostileShapesAtSaveAreNeverWrittenThrough)
{
    // After each save hs.txt is a plain file holding the number, whatever stood at either name, and the
    // victim elsewhere is untouched.
    const ShapeRow rows[] = {
        {"a link to another file at the new file's old name",
         [] { fs::create_symlink("elsewhere/victim", "hs.txt.new"); }},
        {"a dangling link at the new file's old name",
         [] { fs::create_symlink("elsewhere/none", "hs.txt.new"); }},
        {"a hard link to another file at the new file's old name",
         [] { fs::create_hard_link("elsewhere/victim", "hs.txt.new"); }},
        {"a FIFO at the new file's old name", [] { mkfifo("hs.txt.new", 0666); }},
        {"a directory at the new file's old name", [] { fs::create_directory("hs.txt.new"); }},
        {"a link to another file at hs.txt", [] { fs::create_symlink("elsewhere/victim", "hs.txt"); }},
        {"a dangling link at hs.txt", [] { fs::create_symlink("elsewhere/none", "hs.txt"); }},
        {"a FIFO at hs.txt", [] { mkfifo("hs.txt", 0666); }},
    };
    for (const ShapeRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            fs::remove_all(entry.path());
        }
        fs::create_directory("elsewhere");
        WriteFile("elsewhere/victim", "57");
        row.make();
        std::set<std::string> before = Names();
        before.insert("hs.txt");

        ChildResult result = RunInChild(folder, {}, 80, Save);
        EXPECT_TRUE(result.ExitedNormally())
            << "status " << result.status << ": a save that blocks never ends";
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(ReadFile("elsewhere/victim"), "57");
        EXPECT_FALSE(fs::exists("elsewhere/none"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("hs.txt")));
        EXPECT_EQ(ReadFile("hs.txt"), "80");
        EXPECT_EQ(Names(), before);
    }
}

TEST_F(HighScoreFile, SavesJustTheDigitsAndLeavesNothingBehind)
{
    const std::pair<int, const char *> rows[] = {
        {80, "80"}, {0, "0"}, {-3, "-3"}, {2147483647, "2147483647"}};
    for (const auto &[highScore, content] : rows)
    {
        WriteFile("hs.txt", "-2147483648"); // lower than any of them, so each is written
        GameState state = Saving(highScore);
        SaveHighScore(&state);
        EXPECT_EQ(ReadFile("hs.txt"), content);
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
    GameState reread = {};
    LoadHighScore(&reread);
    EXPECT_EQ(reread.highScore, 2147483647);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(HighScoreFile, ANewFileHasThePlainFileModeLessTheUmask)
{
    const std::pair<mode_t, fs::perms> rows[] = {
        {0, fs::perms(0666)}, {022, fs::perms(0644)}, {002, fs::perms(0664)}, {077, fs::perms(0600)}};
    for (const auto &[mask, mode] : rows)
    {
        fs::remove("hs.txt");
        mode_t previousMask = umask(mask);
        GameState state = Saving(5);
        SaveHighScore(&state);
        umask(previousMask);
        EXPECT_EQ(fs::status("hs.txt").permissions(), mode) << "umask " << mask;
    }
}

TEST_F(HighScoreFile, AHigherNumberSavedMeanwhileIsKeptAndTakenAsTheBest)
{
    struct Row
    {
        const char *file;
        int inMemory;
        int best;
    };
    // Another copy of the game saved 18 after this one read the file.
    const Row rows[] = {{"18", 0, 18}, {"18", 17, 18}, {"5", 9, 9}, {"abc", 3, 3}, {"-7", -9, -7}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.file);
        WriteFile("hs.txt", row.file);
        GameState state = Saving(row.inMemory);
        SaveHighScore(&state);
        EXPECT_EQ(state.highScore, row.best);
        EXPECT_EQ(ReadFile("hs.txt"), std::to_string(row.best));
    }
}

struct HeldLockRow
{
    const char *what;
    int inMemory;
    const char *otherSaves; // what the other program writes while it holds the lock; nullptr for nothing
    bool letsGo;            // the other program lets go before the next try
    bool atShutDown;        // the next try is the one at shut-down, else the next frame's
    int best;
    const char *file;
    std::vector<std::string> warnings;
};

static const char WAITS_WARNING[] = "FILEIO: [hs.txt] High score save waits: another program holds the file";

TEST_F(HighScoreFile, ALockHeldElsewhereNeverStallsTheSaveAndNoHigherNumberIsLost)
{
    // hs.txt holds 5 and another program holds its lock (another copy in the middle of its save, or anyone
    // who can read the file). The save returns at once and is tried again later; whatever the other wrote
    // is read then, and the higher number wins.
    const HeldLockRow rows[] = {
        {"another copy saves more and lets go", 0, "18", true, false, 18, "18", {WAITS_WARNING}},
        {"another copy saves less and lets go", 30, "18", true, false, 30, "30", {WAITS_WARNING}},
        {"let go before shut-down", 30, nullptr, true, true, 30, "30", {WAITS_WARNING}},
        {"held for the whole run",
         30,
         nullptr,
         false,
         true,
         30,
         "5",
         {WAITS_WARNING,
          "FILEIO: [hs.txt] High score could not be saved: another program still holds the file"}},
    };
    for (const HeldLockRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        WriteFile("hs.txt", "5");
        auto saveBesideAHolder = [&row](GameState *state)
        {
            int held =
                open("hs.txt", O_RDONLY); // a file description of its own: flock treats it as another's
            if (flock(held, LOCK_EX) != 0)
            {
                _exit(93);
            }
            SaveHighScore(state);
            if (!state->highScoreUnsaved || ReadFile("hs.txt") != "5")
            {
                _exit(94); // the save went ahead under another's lock
            }
            if (row.otherSaves != nullptr)
            {
                std::ofstream("hs.txt.other", std::ios::binary) << row.otherSaves;
                rename("hs.txt.other", "hs.txt");
            }
            if (row.letsGo)
            {
                close(held);
            }
            row.atShutDown ? FinishHighScoreSave(state) : SaveHighScore(state);
            if (state->highScoreUnsaved)
            {
                _exit(95); // nothing is left for later once the save is done or given up
            }
        };
        ChildResult result = RunInChild(folder, {}, row.inMemory, saveBesideAHolder);
        EXPECT_TRUE(result.ExitedNormally())
            << "status " << result.status << ": a save that waits never ends";
        EXPECT_EQ(result.highScore, row.best);
        EXPECT_EQ(result.warnings, row.warnings);
        EXPECT_EQ(ReadFile("hs.txt"), row.file);
    }
}

struct TransientRow
{
    const char *what;
    bool ordinaryUser;
    std::function<void()> make;       // plants hs.txt
    std::function<void()> breakRead;  // in the child, before the load
    std::function<void()> repairRead; // in the child, after the load and before the save
    bool warnsAtLoad;                 // a failed read warns; a link loop holds no number and says nothing
};

TEST_F(HighScoreFile, AReadThatFailsOnceDoesNotTurnSavingOff)
{
    // The load cannot read hs.txt, then the trouble passes: the next save reads it again and writes. A link
    // to itself can hold no score at all, so it is no number and is replaced.
    static rlimit descriptors = {};
    static std::string here; // by its full path: "." itself cannot be found in a folder without search rights
    here = folder.string();
    const TransientRow rows[] = {
        {"the folder unreadable during one game", true, [] { WriteFile("hs.txt", "57"); },
         [] { chmod(here.c_str(), 0600); }, [] { chmod(here.c_str(), 0700); }, true},
        {"no descriptor left at start", false, [] { WriteFile("hs.txt", "57"); },
         []
         {
             getrlimit(RLIMIT_NOFILE, &descriptors);
             rlimit none = {0, descriptors.rlim_max};
             setrlimit(RLIMIT_NOFILE, &none);
         },
         [] { setrlimit(RLIMIT_NOFILE, &descriptors); }, true},
        {"a link to itself", false, [] { fs::create_symlink("hs.txt", "hs.txt"); }, [] {}, [] {}, false},
    };
    for (const TransientRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove("hs.txt");
        row.make();
        auto loadThenSave = [&row](GameState *state)
        {
            row.breakRead();
            LoadHighScore(state);
            row.repairRead();
            state->highScore = state->highScore > 80 ? state->highScore : 80; // a game scored 80
            SaveHighScore(state);
        };
        ChildResult result = RunInChild(folder, {row.ordinaryUser}, 0, loadThenSave);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, 80);
        EXPECT_EQ(result.warnings.size(), row.warnsAtLoad ? 1u : 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("hs.txt")));
        EXPECT_EQ(ReadFile("hs.txt"), "80");
    }
}

struct NoLockRow
{
    const char *what;
    int error; // what flock fails with
    const char *file;
    int inMemory;
    int best;
};

TEST_F(HighScoreFile, WithoutLocksTheFileIsStillReadAndTheHigherNumberKept)
{
    SKIP_WITHOUT_SECCOMP_FILTERS();
    // A network file system without its lock service, or one that keeps no locks at all.
    const NoLockRow rows[] = {
        {"no lock service, another copy saved more", ENOLCK, "50", 0, 50},
        {"no lock service, this copy has more", ENOLCK, "5", 9, 9},
        {"no locks at all", EOPNOTSUPP, "50", 0, 50},
    };
    for (const NoLockRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        WriteFile("hs.txt", row.file);
        ChildSetup setup;
        setup.failSyscall = SYS_flock;
        setup.failError = row.error;
        ChildResult result = RunInChild(folder, setup, row.inMemory, Save);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, row.best);
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(ReadFile("hs.txt"), std::to_string(row.best));
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
}

struct NoRoomRow
{
    const char *what;
    long syscall;   // fails with the error...
    unsigned flags; // ...where its third argument has these bits (0: always)
    int error;
};

TEST_F(HighScoreFile, AFullDiskRewritesTheFewBytesInPlace)
{
    SKIP_WITHOUT_SECCOMP_FILTERS();
    const NoRoomRow rows[] = {
        {"no room for the new file's bytes", SYS_write, 0, ENOSPC},
        {"no quota for the new file's bytes", SYS_write, 0, EDQUOT},
        {"no room for a new file", SYS_openat, O_CREAT, ENOSPC},
        {"no quota for a new file", SYS_openat, O_CREAT, EDQUOT},
    };
    for (const NoRoomRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        WriteFile("hs.txt", "57");
        ChildSetup setup;
        setup.failSyscall = row.syscall;
        setup.failOnlyWithFlags = row.flags;
        setup.failError = row.error;
        ChildResult result = RunInChild(folder, setup, 80, Save);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(ReadFile("hs.txt"), "80");
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
}

TEST_F(HighScoreFile, OnARealFullFileSystemTheNewBestStillFits)
{
    // A small file system of its own, in a mount namespace of the child's: it goes when the child does,
    // and nothing it mounts can reach the machine's mounts.
    static std::string here;
    here = folder.string();
    auto fillThenSave = [](GameState *state)
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", here.c_str(), "tmpfs", 0, "size=64k") != 0 || chdir(here.c_str()) != 0)
        {
            _exit(77); // not allowed to mount here
        }
        std::ofstream("hs.txt", std::ios::binary) << "57";
        int filler = open("filler", O_WRONLY | O_CREAT, 0600);
        static const char block[4096] = {};
        while (write(filler, block, sizeof block) > 0)
        {
        }
        close(filler);
        SaveHighScore(state);
        if (ReadFile("hs.txt") != "80")
        {
            _exit(96);
        }
    };
    ChildResult result = RunInChild(folder, {}, 80, fillThenSave);
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == 77)
    {
        GTEST_SKIP() << "no permission to mount a small file system";
    }
    EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status << " (96: hs.txt did not hold 80)";
    EXPECT_TRUE(result.warnings.empty());
}

// The id of a process that has ended.
static pid_t EndedProcess(void)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(HighScoreFile, ASaveRemovesOnlyTheLeftoversOfSavesWhoseProcessIsGone)
{
    std::string ended = std::to_string(EndedProcess());
    std::string running = std::to_string(getpid()); // this test, which may be in the middle of a save
    std::string parent = std::to_string(getppid());
    fs::create_directory("elsewhere");
    WriteFile("elsewhere/victim", "57");
    struct Row
    {
        std::string name;
        bool removed;
        bool link = false; // a link to elsewhere/victim instead of a file
    };
    const Row rows[] = {
        {"hs.txt." + ended + "-0.new", true},        {"hs.txt." + ended + "-17.new", true},
        {"hs.txt." + running + "-0.new", false},     {"hs.txt." + parent + "-0.new", false},
        {"hs.txt." + ended + "-1.new", false, true}, {"hs.txt.new", false},
        {"hs.txt." + ended + ".new", false},         {"hs.txt." + ended + "-.new", false},
        {"hs.txt.0" + ended + "-0.new", false},      {"hs.txt." + ended + "-00.new", false},
        {"hs.txt." + ended + "-0.new.bak", false},   {"hs.txt." + ended + "-0x.new", false},
        {"xhs.txt." + ended + "-0.new", false},      {"hs.txt.-" + ended + "-0.new", false},
    };
    for (const Row &row : rows)
    {
        if (row.link)
        {
            fs::create_symlink("elsewhere/victim", row.name);
        }
        else
        {
            WriteFile(row.name.c_str(), "9");
        }
    }
    WriteFile("hs.txt", "5");
    ChildResult result = RunInChild(folder, {}, 7, Save);
    EXPECT_TRUE(result.ExitedNormally());
    for (const Row &row : rows)
    {
        EXPECT_EQ(fs::exists(fs::symlink_status(row.name)), !row.removed) << row.name;
    }
    EXPECT_EQ(ReadFile("elsewhere/victim"), "57");
    EXPECT_EQ(ReadFile("hs.txt"), "7");
}

TEST_F(HighScoreFile, TheNewFileKeepsTheOldFilesModeOwnerAndGroup)
{
    const mode_t modes[] = {0600, 0640, 0604, 0660, 0444, 0666};
    for (mode_t mode : modes)
    {
        SCOPED_TRACE(mode);
        if ((mode & 0200) == 0 && geteuid() != 0)
        {
            continue; // a file its owner may not write is kept (AReadOnlyFileIsKept...)
        }
        fs::remove("hs.txt");
        WriteFile("hs.txt", "5");
        chmod("hs.txt", mode);
        bool giveAway = geteuid() == 0; // only root may give a file to another
        if (giveAway)
        {
            ASSERT_EQ(chown("hs.txt", ORDINARY_USER, ORDINARY_USER), 0);
        }
        GameState state = Saving(9);
        SaveHighScore(&state);
        struct stat info;
        ASSERT_EQ(lstat("hs.txt", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (giveAway)
        {
            EXPECT_EQ(info.st_uid, ORDINARY_USER);
            EXPECT_EQ(info.st_gid, ORDINARY_USER);
        }
        chmod("hs.txt", 0600);
        EXPECT_EQ(ReadFile("hs.txt"), "9");
    }
}

struct ReadOnlyRow
{
    const char *what;
    bool ordinaryUser;
    mode_t mode;
    bool linked;       // hs.txt is a link to the file "mine", which has the mode
    const char *after; // what hs.txt holds after a game of 70 and two saves
};

static const char READ_ONLY_WARNING[] =
    "FILEIO: [hs.txt] High score file is read-only, so it is kept: the best score stays in this run only";

// A player who made hs.txt read-only meant it to stay: only a file this user could open for writing is
// replaced. Root may write any file, as opening it for writing may.
TEST_F(HighScoreFile, AReadOnlyFileIsKeptWithOneWarningAndTheBestStaysInMemory)
{
    const ReadOnlyRow rows[] = {
        {"read-only to its owner", true, 0444, false, "5"},
        {"its owner may not write, though its group may", true, 0464, false, "5"},
        {"a link to a read-only file", true, 0444, true, "5"},
        {"writable, replaced as always", true, 0644, false, "70"},
        {"read-only, as root", false, 0444, false, "70"},
    };
    for (const ReadOnlyRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        if (!row.ordinaryUser && geteuid() != 0)
        {
            continue; // only root writes where the bits say no
        }
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            fs::remove(entry.path());
        }
        const char *file = row.linked ? "mine" : "hs.txt";
        WriteFile(file, "5");
        chmod(file, row.mode);
        if (row.linked)
        {
            fs::create_symlink("mine", "hs.txt");
        }
        std::set<std::string> names = Names();
        auto gameOf70ThenTwoSaves = [](GameState *state)
        {
            LoadHighScore(state);
            SaveHighScore(state); // a game below the best: nothing is lost, nothing to warn
            state->highScore = 70;
            SaveHighScore(state);
            SaveHighScore(state);
        };
        ChildResult result = RunInChild(folder, {row.ordinaryUser}, 0, gameOf70ThenTwoSaves);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, 70);
        bool kept = strcmp(row.after, "5") == 0;
        EXPECT_EQ(result.warnings,
                  kept ? std::vector<std::string>{READ_ONLY_WARNING} : std::vector<std::string>{});
        struct stat info;
        ASSERT_EQ(stat(file, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, row.mode);
        EXPECT_EQ(fs::is_symlink("hs.txt"), row.linked);
        EXPECT_EQ(ReadFile("hs.txt"), row.after);
        EXPECT_EQ(Names(), names);
    }
}

TEST_F(HighScoreFile, AHugeFileOfBlanksBeforeItsNumberLoadsWithoutFreezing)
{
    {
        std::ofstream out("hs.txt", std::ios::binary);
        std::string blanks(1 << 20, ' ');
        for (int megabyte = 0; megabyte < 200; megabyte++)
        {
            out << blanks;
        }
        out << "42";
    }
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    ChildResult result = RunInChild(folder, {}, 0, Load);
    timespec end = {};
    clock_gettime(CLOCK_MONOTONIC, &end);
    double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                     static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    EXPECT_TRUE(result.ExitedNormally());
    EXPECT_EQ(result.highScore, 42);
    EXPECT_LT(seconds, 10.0) << "a bound many times what the read takes, to catch a freeze";

    // The time a read takes depends on the machine's load; the number of reads does not. A few bytes at a
    // time is millions of them.
    GameState state = {};
    long before = ReadCallsSoFar();
    LoadHighScore(&state);
    long reads = ReadCallsSoFar() - before;
    fs::remove("hs.txt");
    EXPECT_EQ(state.highScore, 42);
    ASSERT_GE(before, 0) << "no read count in /proc/self/io";
    EXPECT_LT(reads, 20000) << "200 MB read in large blocks";
}

struct InPlaceRow
{
    const char *old;
    int highScore;
    const char *saved;
};

TEST_F(HighScoreFile, WritesInPlaceWhereTheFolderTakesNoNewFile)
{
    const InPlaceRow rows[] = {
        {"57", 91, "91"},
        {"-123456", 80, "80"},
        {"5", 12345, "12345"},
        {"  57\n", 60, "60"},
        {"abc", 7, "7"},
        {"", 3, "3"},
        {"-5", 2147483647, "2147483647"},
    };
    for (const InPlaceRow &row : rows)
    {
        SCOPED_TRACE(row.old);
        WriteFile("hs.txt", row.old);
        fs::permissions(folder, fs::perms::owner_all);
        ChildResult result = RunInChild(folder, {true, true}, row.highScore, Save);
        EXPECT_TRUE(result.ExitedNormally());
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(ReadFile("hs.txt"), row.saved);
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
}

struct KillRow
{
    const char *step;
    long syscall;
    bool inPlace;
    const char *old;
    int highScore;
};

TEST_F(HighScoreFile, AKillAtAnyStepOfASaveLeavesTheOldOrTheNewNumber)
{
    SKIP_WITHOUT_SECCOMP_FILTERS();
    const KillRow rows[] = {
        {"write", SYS_write, true, "57", 80},
        {"pwrite", SYS_pwrite64, true, "57", 80},
        {"truncate", SYS_ftruncate, true, "-57", 80},
        {"fsync", SYS_fsync, true, "57", 80},
        {"grow", SYS_ftruncate, true, "5", 12345},
        {"write grown", SYS_pwrite64, true, "5", 12345},
        {"fsync grown", SYS_fsync, true, "5", 12345},
        {"pwrite long", SYS_pwrite64, true, "-123456", 80},
        {"truncate long", SYS_ftruncate, true, "-123456", 80},
        {"write new", SYS_write, false, "57", 80},
        {"fsync new", SYS_fsync, false, "57", 80},
        {"rename", SYS_rename, false, "57", 80},
    };
    for (const KillRow &row : rows)
    {
        SCOPED_TRACE(std::string(row.step) + (row.inPlace ? " in place" : " through a new file"));
        fs::permissions(folder, fs::perms::owner_all); // before emptying it: not root, the last row locked it
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            fs::remove_all(entry.path());
        }
        WriteFile("hs.txt", row.old);
        ChildSetup setup = {row.inPlace, row.inPlace, -1, row.syscall};
        ChildResult result = RunInChild(folder, setup, row.highScore, Save);
        EXPECT_TRUE(result.ExitedNormally() ||
                    (WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSYS))
            << "status " << result.status;
        GameState reread = {};
        LoadHighScore(&reread);
        EXPECT_TRUE(reread.highScore == atoi(row.old) || reread.highScore == row.highScore)
            << "hs.txt holds \"" << ReadFile("hs.txt") << "\"";
    }
}

struct FailureRow
{
    const char *what;
    ChildSetup setup;
    std::function<void()> make; // plants hs.txt and whatever else the case needs
    int highScore;
    const char *reason;   // what the warning ends with
    const char *keptFile; // still holds 57 afterwards; nullptr where hs.txt is a directory
};

TEST_F(HighScoreFile, AFailedSaveWarnsOnceKeepsTheOldNumberAndTheGameGoesOn)
{
    auto plain = [] { WriteFile("hs.txt", "57"); };
    auto linked = []
    {
        fs::create_directory("elsewhere");
        WriteFile("elsewhere/victim", "57");
        fs::create_symlink("elsewhere/victim", "hs.txt");
    };
    auto directory = [] { fs::create_directory("hs.txt"); };
    // SIGXFSZ keeps its default action in the child, which ends the process unless the save guards it.
    const FailureRow rows[] = {
        {"no byte may be written", {false, false, 0}, plain, 80, "File too large", "hs.txt"},
        {"one byte may be written", {false, false, 1}, plain, 80, "File too large", "hs.txt"},
        {"in place, growing past the limit", {true, true, 3}, plain, 12345, "File too large", "hs.txt"},
        {"in place, a file already past the limit", {true, true, 1}, plain, 80, "File too large", "hs.txt"},
        {"in place, a link at hs.txt",
         {true, true},
         linked,
         80,
         "Too many levels of symbolic links",
         "elsewhere/victim"},
        {"in place, a directory at hs.txt", {true, true}, directory, 80, "Is a directory", nullptr},
    };
    for (const FailureRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::permissions(folder, fs::perms::owner_all);
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            fs::remove_all(entry.path());
        }
        row.make();
        std::set<std::string> before = Names();
        ChildResult result = RunInChild(folder, row.setup, row.highScore, Save);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, row.highScore);
        EXPECT_EQ(result.warnings,
                  std::vector<std::string>{std::string("FILEIO: [hs.txt] High score could not be "
                                                       "saved: ") +
                                           row.reason});
        if (row.keptFile != nullptr)
        {
            EXPECT_EQ(ReadFile(row.keptFile), "57");
        }
        EXPECT_EQ(Names(), before);
    }
}

TEST_F(HighScoreFile, AnUnwritableFileWarnsAndGoesOn)
{
    std::filesystem::create_directory("hs.txt");
    std::filesystem::create_directory("hs.txt.new");
    GameState state = Saving(12);
    SaveHighScore(&state);
    EXPECT_EQ(state.highScore, 12);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"FILEIO: [hs.txt] High score could not be saved: Is a directory"});

    // Renaming over a directory fails as well; the new file is cleaned up.
    std::filesystem::remove("hs.txt.new");
    StandInReset({});
    SaveHighScore(&state);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"FILEIO: [hs.txt] High score could not be saved: Is a directory"});
    EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
}

TEST_F(HighScoreFile, AWriteCutShortByAFullDiskKeepsTheOldNumber)
{
    WriteFile("hs.txt", "57");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // One byte may be written, then the file-size limit acts like a full disk.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {1, 1};
        setrlimit(RLIMIT_FSIZE, &limit);
        StandInReset({});
        GameState state = Saving(80);
        SaveHighScore(&state);
        _exit(Warnings().size() == 1 && Warnings()[0].find("File too large") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save went on after the failed write and warned once";
    EXPECT_EQ(ReadFile("hs.txt"), "57");
    EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
}

static volatile sig_atomic_t fileSizeSignals = 0;

static void CountFileSizeSignal(int)
{
    fileSizeSignals = fileSizeSignals + 1;
}

// The save holds SIGXFSZ on its own thread and takes back what its own writes raised, so the program sees
// none of them, whether it handles the signal or holds it itself, and its handler stays in place.
TEST_F(HighScoreFile, ASaveLeavesTheProgramsSignalsAsTheyWere)
{
    WriteFile("hs.txt", "57");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        struct sigaction counting = {};
        counting.sa_handler = CountFileSizeSignal;
        sigemptyset(&counting.sa_mask);
        sigaction(SIGXFSZ, &counting, nullptr);
        rlimit limit = {1, 1}; // every save's write goes past the limit and raises SIGXFSZ
        setrlimit(RLIMIT_FSIZE, &limit);
        StandInReset({});
        GameState state = Saving(80);
        SaveHighScore(&state);
        bool handled = fileSizeSignals == 0;

        sigset_t fileSize;
        sigemptyset(&fileSize);
        sigaddset(&fileSize, SIGXFSZ);
        sigprocmask(SIG_BLOCK, &fileSize, nullptr); // the program holds it itself
        SaveHighScore(&state);
        sigprocmask(SIG_UNBLOCK, &fileSize, nullptr); // would deliver what the save left waiting
        struct sigaction now = {};
        sigaction(SIGXFSZ, nullptr, &now);
        bool held = fileSizeSignals == 0;
        _exit((handled ? 0 : 1) | (held ? 0 : 2) | (now.sa_handler == CountFileSizeSignal ? 0 : 4));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the handler saw a save's signal; 2: a held one was left waiting; "
           "4: the handler was changed";
    EXPECT_EQ(ReadFile("hs.txt"), "57");
}

struct UnreadableRow
{
    const char *what;
    bool ordinaryUser;
    std::function<void()> make;
    const char *after; // what hs.txt holds after the run: a kept file is never replaced
};

TEST_F(HighScoreFile, AFileThatCannotBeReadIsKeptForTheWholeRun)
{
    const UnreadableRow rows[] = {
        {"no read permission", true,
         []
         {
             WriteFile("hs.txt", "42");
             fs::permissions("hs.txt", fs::perms(0200));
         },
         "42"},
        {"a read that fails", false, [] { fs::create_symlink("/proc/self/mem", "hs.txt"); }, "(link)"},
        {"no number in it, replaced as usual", false, [] { WriteFile("hs.txt", "abc"); }, "0"},
    };
    for (const UnreadableRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove("hs.txt");
        row.make();
        auto loadThenSaveTwice = [](GameState *state)
        {
            LoadHighScore(state);
            SaveHighScore(state);
            SaveHighScore(state);
        };
        ChildResult result = RunInChild(folder, {row.ordinaryUser}, 0, loadThenSaveTwice);
        EXPECT_TRUE(result.ExitedNormally());
        EXPECT_EQ(result.highScore, 0);
        bool kept = strcmp(row.after, "0") != 0;
        if (kept)
        {
            ASSERT_EQ(result.warnings.size(), 3u);
            EXPECT_EQ(result.warnings[0].rfind(
                          "FILEIO: [hs.txt] High score could not be read, so the file is kept: ", 0),
                      0u)
                << result.warnings[0];
            for (int save = 1; save <= 2; save++)
            {
                EXPECT_EQ(result.warnings[save],
                          "FILEIO: [hs.txt] High score not saved: the file could not be read and is kept");
            }
        }
        else
        {
            EXPECT_EQ(result.warnings, std::vector<std::string>{NO_NUMBER_WARNING}); // once, at start-up
        }
        if (!fs::is_symlink("hs.txt"))
        {
            fs::permissions("hs.txt", fs::perms::owner_read | fs::perms::owner_write); // not root, to read it
        }
        EXPECT_EQ(fs::is_symlink("hs.txt") ? "(link)" : ReadFile("hs.txt"), row.after);
    }
}

TEST_F(HighScoreFile, AWriteThatWritesNothingFailsTheSaveAndNeverFreezesTheGame)
{
    SKIP_WITHOUT_SECCOMP_FILTERS();
    struct
    {
        const char *what;
        bool inPlace; // the folder takes no new file, so the save rewrites hs.txt in place
    } rows[] = {{"through a new file", false}, {"in place", true}};
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::permissions(folder, fs::perms::owner_all);
        for (const fs::directory_entry &entry : fs::directory_iterator("."))
        {
            fs::remove_all(entry.path()); // what a row that froze left
        }
        WriteFile("hs.txt", "25");
        ChildSetup setup;
        setup.ordinaryUser = row.inPlace;
        setup.readOnlyFolder = row.inPlace;
        setup.doNothing = {SYS_write, SYS_pwrite64};
        // A save that freezes ends the child within seconds rather than the test's own 20.
        ChildResult result = RunInChild(folder, setup, 40,
                                        [](GameState *state)
                                        {
                                            alarm(5);
                                            SaveHighScore(state);
                                        });
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, 40);
        EXPECT_EQ(result.warnings, std::vector<std::string>{
                                       "FILEIO: [hs.txt] High score could not be saved: Input/output error"});
        EXPECT_EQ(ReadFile("hs.txt"), "25");
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
}

TEST_F(HighScoreFile, ARewriteInPlaceCutShortLeavesTheOldNumberNeverASplice)
{
    const struct
    {
        const char *old;
        int highScore;
    } rows[] = {
        {"19", 25},      // "2" over "19" would read 29
        {"-19", 0},      // "0" over "-19" would read 019
        {"5", 80},       // grown first: "8" over "5" would read 8
        {"-12345", 678}, // "6" over "-12345" would read 612345
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.old);
        fs::permissions(folder, fs::perms::owner_all);
        WriteFile("hs.txt", row.old);
        ChildResult result = RunInChild(folder, {true, true}, row.highScore,
                                        [](GameState *state)
                                        {
                                            CutPositionedWritesShort();
                                            SaveHighScore(state);
                                        });
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_EQ(result.highScore, row.highScore);
        EXPECT_EQ(result.warnings,
                  std::vector<std::string>{
                      "FILEIO: [hs.txt] High score could not be saved: No space left on device"});
        EXPECT_EQ(ReadFile("hs.txt"), row.old);
    }
}

TEST_F(HighScoreFile, AFileThatCannotBeReplacedIsRewrittenInPlace)
{
    SKIP_WITHOUT_SECCOMP_FILTERS();
    // A file bound onto hs.txt (as a container mounts one) cannot be renamed over: EBUSY. A rename across
    // file systems fails with EXDEV. Either way the file itself may still be written.
    const struct
    {
        const char *what;
        int error;
    } rows[] = {{"busy", EBUSY}, {"another file system", EXDEV}};
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        WriteFile("hs.txt", "57");
        ChildSetup setup;
        setup.failSyscall = SYS_rename;
        setup.failError = row.error;
        ChildResult result = RunInChild(folder, setup, 80, Save);
        EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status;
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(ReadFile("hs.txt"), "80");
        EXPECT_EQ(Names(), std::set<std::string>{"hs.txt"});
    }
}

TEST_F(HighScoreFile, AFileBoundOntoTheNameIsSaved)
{
    // The bind mount lives in a mount namespace of the child's: it goes when the child does.
    static std::string here;
    here = folder.string();
    WriteFile("real", "57");
    WriteFile("hs.txt", "");
    auto bindThenSave = [](GameState *state)
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("real", "hs.txt", nullptr, MS_BIND, nullptr) != 0)
        {
            _exit(77); // not allowed to mount here
        }
        SaveHighScore(state);
        if (ReadFile("hs.txt") != "80")
        {
            _exit(96);
        }
    };
    ChildResult result = RunInChild(folder, {}, 80, bindThenSave);
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == 77)
    {
        GTEST_SKIP() << "no permission to make a mount namespace and bind a file (unshare -m refused)";
    }
    EXPECT_TRUE(result.ExitedNormally()) << "status " << result.status << " (96: hs.txt did not hold 80)";
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(ReadFile("real"), "80");
    EXPECT_EQ(Names(), (std::set<std::string>{"hs.txt", "real"}));
}
