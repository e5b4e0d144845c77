// The replays folder against the file system: a link at a replay's name is replaced, never written
// through; a link in the folder's place is not followed; a full disk (a file-size limit, which also raises
// SIGXFSZ) costs the replay only, and leaves no new file behind; the ring keeps 20 and the best.

#include "replay_store.h"
#include "scratch_folder.h"
#include "stand_in.h"

#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

static unsigned char scratch[REPLAY_MAX_BYTES];
static ReplayRecorder recorder;

// A finished replay of a short game with the given score.
std::vector<unsigned char> Replay(float score)
{
    BeginReplay(&recorder, 1, REPLAY_GENERATOR_LAYER, -1, nullptr);
    for (int frame = 0; frame < 300; frame++)
    {
        RecordReplayFrame(&recorder, PlayerInput{{static_cast<float>(frame), 400.0f}, false});
    }
    FinishReplay(&recorder, 300, score);
    return std::vector<unsigned char>(recorder.bytes, recorder.bytes + recorder.size);
}

std::string Content(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string AsText(const std::vector<unsigned char> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class ReplayStoreFiles : public InScratchFolder
{
  protected:
    void Keep(const std::vector<unsigned char> &bytes)
    {
        KeepReplay(&store, bytes.data(), bytes.size(), scratch);
    }
    ReplayStore store = {};
};

TEST_F(ReplayStoreFiles, KeepsTheLastTwentyAndTheBest)
{
    StandInReset({});
    for (int game = 0; game < 23; game++)
    {
        Keep(Replay(game == 5 ? 50.0f : static_cast<float>(game % 3)));
    }
    int kept = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator("replays"))
    {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        kept += 1;
    }
    EXPECT_EQ(kept, REPLAYS_KEPT + 1);
    EXPECT_EQ(Content(BEST_REPLAY_FILE), AsText(Replay(50.0f)));
    EXPECT_EQ(Content("replays/last-02.rep"), AsText(Replay(22 % 3))); // the 23rd game took the third slot

    // A later run finds the best where it was: a lower score does not replace it.
    ReplayStore later = {};
    std::vector<unsigned char> lower = Replay(49.0f);
    KeepReplay(&later, lower.data(), lower.size(), scratch);
    EXPECT_EQ(Content(BEST_REPLAY_FILE), AsText(Replay(50.0f)));
}

TEST_F(ReplayStoreFiles, ALinkAtAReplaysNameIsReplacedNotWrittenThrough)
{
    StandInReset({});
    fs::create_directory("replays");
    std::ofstream("victim") << "not the game's";
    // Links at every name of the ring, so whichever slot the game takes is one.
    for (int slot = 0; slot < REPLAYS_KEPT; slot++)
    {
        char name[64];
        RingReplayName(name, sizeof name, slot);
        fs::create_symlink(fs::absolute("victim"), name);
    }
    fs::create_symlink(fs::absolute("victim"), BEST_REPLAY_FILE);
    Keep(Replay(3.0f));
    EXPECT_EQ(Content("victim"), "not the game's");
    int replaced = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator("replays"))
    {
        if (!entry.is_symlink())
        {
            EXPECT_EQ(Content(entry.path()), AsText(Replay(3.0f))) << entry.path();
            replaced += 1;
        }
    }
    EXPECT_EQ(replaced, 2); // a slot of the ring, and the best
    EXPECT_FALSE(fs::is_symlink(BEST_REPLAY_FILE));
}

TEST_F(ReplayStoreFiles, ALinkInTheFoldersPlaceIsNotFollowed)
{
    StandInReset({});
    fs::create_directory("elsewhere");
    fs::create_directory_symlink(fs::absolute("elsewhere"), "replays");
    Keep(Replay(3.0f));
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    bool warned = false;
    for (const StandInCall &call : StandInCalls())
    {
        warned = warned || (call.name == "TraceLog" && call.numbers[0] == LOG_WARNING);
    }
    EXPECT_TRUE(warned);
}

TEST_F(ReplayStoreFiles, AFullDiskCostsOnlyTheReplay)
{
    std::vector<unsigned char> bytes = Replay(3.0f);
    ASSERT_GT(bytes.size(), 200u);
    pid_t child = fork();
    if (child == 0)
    {
        // 200 bytes may be written, then the file-size limit acts like a full disk; SIGXFSZ keeps its
        // default, which would end the game were it not held around the write.
        rlimit limit = {200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        StandInReset({});
        Keep(bytes);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty("replays")); // no replay, and no new file left half-written
}

} // namespace
