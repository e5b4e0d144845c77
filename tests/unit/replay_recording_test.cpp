// The whole program on the stand-in records each finished game as a replay that plays back to the game's
// own end: a table of games (a quick loss, a long one, clicks while playing, a cursor outside the window,
// the next game started by a click in the frame of the hit), each checked by replaying the file through
// the rules with the same random values handed out again.

#include "replay.h"
#include "replay_store.h"
#include "scratch_folder.h"
#include "stand_in.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int KorvandelMain(int argc, char **argv); // the game's main, renamed for the tests

namespace
{

struct RecordedGame
{
    const char *name;
    int frames;                    // frames the program runs before it is closed
    std::vector<int> randomValues; // for the hazards, in order
    // The cursor and button gathered at the end of frame `framesEnded` (the input of the next frame).
    void (*input)(int framesEnded, StandInScript *script);
};

// A hazard from the top at x = 400, flying straight down onto a player waiting at (400, 20).
void StillUnderTheFirstHazard(int framesEnded, StandInScript *script)
{
    script->mouse = {400.0f, 20.0f};
    script->leftPressed = framesEnded == 0;
}

// Clicks every third frame all game long, and drifts a pixel a frame until the hazard finds it.
void ClicksWhilePlaying(int framesEnded, StandInScript *script)
{
    script->mouse = {400.0f + static_cast<float>(framesEnded % 5), 20.0f};
    script->leftPressed = framesEnded % 3 == 0;
}

// Far outside the window for a long time, where no hazard reaches, then back under the stream of hazards
// from the top at fractional positions; the first press starts the game.
void OutsideThenBack(int framesEnded, StandInScript *script)
{
    script->leftPressed = framesEnded == 0;
    script->mouse = framesEnded < 3000 ? Vector2{-1900.0f, 1999.5f} : Vector2{400.25f, 20.75f};
}

// The click held down: the game ends on its first hazard and the same frame's click starts the next.
void HeldDown(int, StandInScript *script)
{
    script->mouse = {400.0f, 20.0f};
    script->leftPressed = true;
}

std::vector<int> FromTheTop(int spawns)
{
    std::vector<int> values;
    for (int spawn = 0; spawn < spawns; spawn++)
    {
        values.insert(values.end(), {0, 400});
    }
    return values;
}

std::vector<unsigned char> ReadBytes(const char *name)
{
    std::ifstream file(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ReplayRecording : public InScratchFolder, public ::testing::WithParamInterface<RecordedGame>
{
};

TEST_P(ReplayRecording, TheKeptReplayPlaysBackToTheGamesOwnEnd)
{
    const RecordedGame &game = GetParam();
    StandInScript script;
    script.framesBeforeClose = game.frames;
    script.seedValues = {0x1234, 0x5678};
    script.randomValues.assign(game.randomValues.begin(), game.randomValues.end());
    void (*input)(int, StandInScript *) = game.input;
    input(0, &script);
    script.onEndDrawing = [input](int framesEnded) { input(framesEnded, &StandInCurrentScript()); };
    StandInReset(script);
    ASSERT_EQ(KorvandelMain(0, nullptr), 0);

    int setSeeds = 0;
    for (const StandInCall &call : StandInCalls())
    {
        if (call.name == "SetRandomSeed")
        {
            EXPECT_EQ(call.numbers, std::vector<double>{static_cast<double>(0x12345678u)})
                << "the first game's";
            setSeeds += 1;
            break;
        }
    }
    EXPECT_EQ(setSeeds, 1);

    std::vector<unsigned char> bytes = ReadBytes("replays/last-00.rep");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ReadBytes(BEST_REPLAY_FILE), bytes);
    ReplayInfo info;
    ASSERT_EQ(ReadReplayInfo(bytes.data(), bytes.size(), &info), REPLAY_OK);
    EXPECT_EQ(info.seed, 0x12345678u);
    EXPECT_EQ(info.startSlot, -1); // the program's first game
    EXPECT_EQ(std::string(info.ticket), "");

    // The same random values again, for the check's own replay of the rules.
    StandInScript again;
    again.randomValues.assign(game.randomValues.begin(), game.randomValues.end());
    StandInReset(again);
    ReplayCheck check = CheckReplay(bytes.data(), bytes.size());
    EXPECT_EQ(check.status, REPLAY_OK);
    EXPECT_TRUE(check.matches) << check.framesPlayed << " frames, score " << check.score;
    EXPECT_EQ(check.framesPlayed, info.frameCount);
    EXPECT_EQ(std::memcmp(&check.score, &info.score, sizeof(float)), 0);
    EXPECT_EQ(ReadFile("hs.txt"), std::to_string(static_cast<int>(info.score)));
}

INSTANTIATE_TEST_SUITE_P(
    Games, ReplayRecording,
    ::testing::Values(RecordedGame{"QuickLoss", 200, FromTheTop(1), StillUnderTheFirstHazard},
                      RecordedGame{"ClicksWhilePlaying", 300, FromTheTop(3), ClicksWhilePlaying},
                      RecordedGame{"LongWithTheCursorOutsideTheWindow", 4000, FromTheTop(60),
                                   OutsideThenBack},
                      RecordedGame{"NextGameStartedInTheFrameOfTheHit", 150, FromTheTop(1), HeldDown}),
    [](const ::testing::TestParamInfo<RecordedGame> &param) { return std::string(param.param.name); });

} // namespace
