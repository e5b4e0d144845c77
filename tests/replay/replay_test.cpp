// The replay on the rules alone (korvandel_rules: the layer's generator, no window): recorded games check
// and play back to the same state frame by frame, every bad file is refused with its own status, and
// `korvandel --verify` answers with the exit statuses a script relies on.

#include "recorded_games.h"

#include <gtest/gtest.h>
#ifdef KORVANDEL_GIF_TEST
#include <gif_lib.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

PlayerInput StillInTheMiddle(int)
{
    return {{400.0f, 400.0f}, false};
}

// Out of every hazard's way for a minute, then into the middle.
PlayerInput OutsideForAMinute(int frame)
{
    return frame <= 14400 ? PlayerInput{{-1900.0f, -1900.0f}, false} : StillInTheMiddle(frame);
}

// A hand on the mouse: a new whole-pixel place every frame, out of reach for a minute, then home.
PlayerInput MovingOutsideForAMinute(int frame)
{
    if (frame > 14400)
    {
        return StillInTheMiddle(frame);
    }
    float x = std::floor(-1500.0f + 300.0f * std::sin(static_cast<float>(frame) / 40.0f));
    float y = std::floor(-1500.0f + 200.0f * std::cos(static_cast<float>(frame) / 55.0f));
    return {{x, y}, frame % 97 == 0};
}

// Off whole pixels (a scaled window), with a negative zero, and clicks while playing.
PlayerInput Fractional(int frame)
{
    if (frame % 50 == 0)
    {
        return {{-0.0f, 400.0f}, true};
    }
    return {{400.25f + static_cast<float>(frame % 7) * 0.125f, 399.5f}, frame % 3 == 0};
}

// As far beyond the window as a replay holds, then in the middle.
PlayerInput FarAway(int frame)
{
    return frame < 2000 ? PlayerInput{{REPLAY_MAX_CURSOR, -REPLAY_MAX_CURSOR}, false}
                        : StillInTheMiddle(frame);
}

struct GameCase
{
    const char *name;
    uint32_t seed;
    int32_t startSlot;
    CursorPath path;
};

class RecordedGame : public ::testing::TestWithParam<GameCase>
{
};

TEST_P(RecordedGame, ChecksAndPlaysBackFrameByFrameToTheSameState)
{
    const GameCase &game = GetParam();
    PlayedGame played = PlayRecordedGame(game.seed, game.startSlot, game.path, 1000000);
    ASSERT_FALSE(played.bytes.empty());

    ReplayCheck check = CheckReplay(played.bytes.data(), played.bytes.size());
    EXPECT_EQ(check.status, REPLAY_OK);
    EXPECT_TRUE(check.matches);
    EXPECT_EQ(check.framesPlayed, played.finalState.frameCount);
    EXPECT_EQ(std::memcmp(&check.score, &played.finalState.score, sizeof(float)), 0);

    ReplayReader reader;
    ASSERT_EQ(OpenReplay(&reader, played.bytes.data(), played.bytes.size()), REPLAY_OK);
    EXPECT_EQ(reader.info.seed, game.seed);
    EXPECT_EQ(reader.info.startSlot, game.startSlot);
    GameState state = {};
    StartReplayedGame(&state, &reader.info);
    for (int frame = 1; frame <= reader.info.frameCount; frame++)
    {
        PlayerInput input;
        ASSERT_EQ(NextReplayInput(&reader, &input), REPLAY_OK) << "frame " << frame;
        PlayerInput given = game.path(frame);
        ASSERT_EQ(std::memcmp(&input.mouse, &given.mouse, sizeof(Vector2)), 0) << "frame " << frame;
        ASSERT_EQ(input.leftPressed, given.leftPressed) << "frame " << frame;
        UpdateGame(&state, PlayerInput{input.mouse, false});
    }
    const GameState &want = played.finalState;
    EXPECT_EQ(state.playState, want.playState);
    EXPECT_EQ(state.frameCount, want.frameCount);
    EXPECT_EQ(state.nextSlot, want.nextSlot);
    EXPECT_EQ(state.highScore, want.highScore);
    EXPECT_EQ(std::memcmp(&state.score, &want.score, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(state.hazards, want.hazards, sizeof state.hazards), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, RecordedGame,
                         ::testing::Values(GameCase{"QuickLoss", 7, -1, StillInTheMiddle},
                                           GameCase{"AfterTheRingWrapped", 0xFFFFFFFFu, 199,
                                                    StillInTheMiddle},
                                           GameCase{"LongOutsideTheWindow", 12345, 17, OutsideForAMinute},
                                           GameCase{"MovingEveryFrame", 99, 3, MovingOutsideForAMinute},
                                           GameCase{"FractionalWithClicks", 5, 0, Fractional},
                                           GameCase{"FarAway", 1, 40, FarAway}),
                         [](const ::testing::TestParamInfo<GameCase> &param)
                         { return std::string(param.param.name); });

std::vector<unsigned char> QuickGame(const char *ticket = nullptr)
{
    return PlayRecordedGame(7, -1, StillInTheMiddle, 100000, ticket).bytes;
}

// Writes a new hash after a change, so that only the change itself is judged.
void Rehash(std::vector<unsigned char> *bytes)
{
    size_t hashed = bytes->size() - 8;
    uint64_t hash = ReplayHash(bytes->data(), hashed);
    for (int i = 0; i < 8; i++)
    {
        (*bytes)[hashed + i] = static_cast<unsigned char>(hash >> (8 * i));
    }
}

TEST(ReplayFile, KeepsAValidTicketAndLeavesOutAnInvalidOne)
{
    ReplayInfo info;
    std::vector<unsigned char> withTicket = QuickGame("Ab-9_z");
    ASSERT_EQ(ReadReplayInfo(withTicket.data(), withTicket.size(), &info), REPLAY_OK);
    EXPECT_STREQ(info.ticket, "Ab-9_z");
    EXPECT_TRUE(CheckReplay(withTicket.data(), withTicket.size()).matches);
    for (const char *bad : {"has space", "semi;colon", "", "\xc3\xa9"})
    {
        std::vector<unsigned char> bytes = QuickGame(bad);
        ASSERT_EQ(ReadReplayInfo(bytes.data(), bytes.size(), &info), REPLAY_OK);
        EXPECT_STREQ(info.ticket, "") << bad;
    }
    std::string longest(REPLAY_TICKET_MAX, 'x');
    std::vector<unsigned char> bytes = QuickGame(longest.c_str());
    ASSERT_EQ(ReadReplayInfo(bytes.data(), bytes.size(), &info), REPLAY_OK);
    EXPECT_EQ(std::string(info.ticket), longest);
    std::string tooLong(REPLAY_TICKET_MAX + 1, 'x');
    bytes = QuickGame(tooLong.c_str());
    ASSERT_EQ(ReadReplayInfo(bytes.data(), bytes.size(), &info), REPLAY_OK);
    EXPECT_STREQ(info.ticket, "");
}

TEST(ReplayFile, EveryShorterFileIsRefused)
{
    std::vector<unsigned char> bytes = QuickGame("T1");
    for (size_t size = 0; size < bytes.size(); size++)
    {
        ReplayStatus status = CheckReplay(bytes.data(), size).status;
        EXPECT_TRUE(status == REPLAY_TRUNCATED || (size == 0 && status == REPLAY_NOT_A_REPLAY)) << size;
    }
}

struct Damage
{
    const char *name;
    void (*apply)(std::vector<unsigned char> *bytes);
    ReplayStatus status;
};

class DamagedReplay : public ::testing::TestWithParam<Damage>
{
};

TEST_P(DamagedReplay, IsRefusedWithItsOwnStatus)
{
    std::vector<unsigned char> bytes = QuickGame();
    GetParam().apply(&bytes);
    ReplayCheck check = CheckReplay(bytes.data(), bytes.size());
    EXPECT_EQ(check.status, GetParam().status);
    EXPECT_FALSE(check.matches);
    EXPECT_NE(std::string(ReplayStatusText(check.status)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplay,
    ::testing::Values(
        Damage{"Oversized", [](std::vector<unsigned char> *b) { b->resize(REPLAY_MAX_BYTES + 1); },
               REPLAY_TOO_LARGE},
        Damage{"SomethingElse", [](std::vector<unsigned char> *b) { (*b)[0] = 'P'; }, REPLAY_NOT_A_REPLAY},
        Damage{"NewerVersion", [](std::vector<unsigned char> *b) { (*b)[4] = 2; }, REPLAY_WRONG_VERSION},
        Damage{"OneBitFlipped", [](std::vector<unsigned char> *b) { (*b)[30] ^= 0x10; },
               REPLAY_HASH_MISMATCH},
        Damage{"HashChanged", [](std::vector<unsigned char> *b) { b->back() ^= 1; }, REPLAY_HASH_MISMATCH},
        Damage{"BytesAfterTheHash", [](std::vector<unsigned char> *b) { b->push_back(0); }, REPLAY_GARBLED},
        Damage{"UnknownGenerator",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[6] = 9;
                   Rehash(b);
               },
               REPLAY_GARBLED},
        Damage{"ForeignGenerator",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[6] = REPLAY_GENERATOR_C_RAND;
                   Rehash(b);
               },
               REPLAY_FOREIGN_GENERATOR},
        Damage{"SlotOutOfTheRing",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[12] = 200;
                   Rehash(b);
               },
               REPLAY_GARBLED},
        // The rules end the game where it ended, before the missing input: a claim that does not hold.
        Damage{"MoreFramesThanInputs",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[16] += 1;
                   Rehash(b);
               },
               REPLAY_OK},
        Damage{"FewerFramesThanInputs",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[16] -= 1;
                   Rehash(b);
               },
               REPLAY_GARBLED},
        Damage{"InputLengthPastTheEnd",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[27] = 0xFF;
                   Rehash(b);
               },
               REPLAY_GARBLED},
        Damage{"UnknownToken",
               [](std::vector<unsigned char> *b)
               {
                   (*b)[28] = 3;
                   Rehash(b);
               },
               REPLAY_GARBLED}),
    [](const ::testing::TestParamInfo<Damage> &param) { return std::string(param.param.name); });

TEST(ReplayFile, AClaimTheRulesDoNotReachDoesNotMatch)
{
    std::vector<unsigned char> bytes = QuickGame();
    bytes[20] ^= 1; // the score's lowest bit
    Rehash(&bytes);
    ReplayCheck check = CheckReplay(bytes.data(), bytes.size());
    EXPECT_EQ(check.status, REPLAY_OK);
    EXPECT_FALSE(check.matches);
}

// Found by fuzz_replay: a cursor billions of pixels away made the rules' whole-pixel distances overflow.
// Beyond REPLAY_MAX_CURSOR the builds' sin and cos are no longer known to agree either.
TEST(ReplayFile, ACursorFartherThanAnyDesktopIsRefused)
{
    // The recorder keeps no game with such a cursor (the rules are not run on it here: their whole-pixel
    // distances are what overflows).
    static ReplayRecorder farRecorder;
    for (float far : {REPLAY_MAX_CURSOR + 1.0f, -1.0e11f, INFINITY, NAN})
    {
        BeginReplay(&farRecorder, 3, BuildReplayGenerator(), -1, nullptr);
        RecordReplayFrame(&farRecorder, PlayerInput{{400.0f, 400.0f}, false});
        RecordReplayFrame(&farRecorder, PlayerInput{{400.0f, far}, false});
        EXPECT_FALSE(FinishReplay(&farRecorder, 2, 0.0f)) << far;
    }
    // The same in a file: a raw cursor (token 2), then a run of it.
    std::vector<unsigned char> bytes = QuickGame();
    std::vector<unsigned char> inputs = {2, 0, 0, 0xC8, 0x43, 0, 0, 0x80, 0x7F}; // (400, infinity)
    ReplayInfo info;
    ASSERT_EQ(ReadReplayInfo(bytes.data(), bytes.size(), &info), REPLAY_OK);
    bytes.resize(28);
    bytes.insert(bytes.end(), inputs.begin(), inputs.end());
    bytes.resize(bytes.size() + 8);
    bytes[16] = 1; // one frame
    bytes[17] = bytes[18] = bytes[19] = 0;
    bytes[24] = static_cast<unsigned char>(inputs.size());
    Rehash(&bytes);
    EXPECT_EQ(CheckReplay(bytes.data(), bytes.size()).status, REPLAY_GARBLED);
    bytes[28 + 8] = 0x44; // (400, 1024): a cursor a replay holds
    Rehash(&bytes);
    EXPECT_EQ(CheckReplay(bytes.data(), bytes.size()).status, REPLAY_OK);
}

TEST(ReplayFile, AGameTooLongToKeepGivesNoReplay)
{
    PlayedGame game = PlayRecordedGame(
        3, -1,
        [](int) {
            return PlayerInput{{-9000.0f, 0.0f}, false};
        },
        REPLAY_MAX_FRAMES + 2);
    EXPECT_TRUE(game.bytes.empty());
}

// The program's own check, as a script runs it: its exit status and its one line.
class Verify : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        snprintf(path, sizeof path, "/tmp/korvandel-replay-test-%d.rep", static_cast<int>(getpid()));
    }
    void TearDown() override
    {
        remove(path);
    }
    void Write(const std::vector<unsigned char> &bytes)
    {
        FILE *file = fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    // The exit status of `korvandel --verify path`, and its output.
    int Run(std::string *output)
    {
        std::string command = std::string(KORVANDEL_PROGRAM) + " --verify " + path;
        FILE *pipe = popen(command.c_str(), "r");
        char line[512];
        output->clear();
        while (fgets(line, sizeof line, pipe) != nullptr)
        {
            *output += line;
        }
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    char path[128];
};

TEST_F(Verify, ExitsZeroOneOrTwoWithOneLine)
{
    std::string output;
    std::vector<unsigned char> bytes = QuickGame();
    Write(bytes);
    EXPECT_EQ(Run(&output), 0);
    EXPECT_NE(output.find("matches the replay"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);

    bytes[20] ^= 1;
    Rehash(&bytes);
    Write(bytes);
    EXPECT_EQ(Run(&output), 1);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

    bytes[40] ^= 1;
    Write(bytes);
    EXPECT_EQ(Run(&output), 2);
    EXPECT_NE(output.find("hash"), std::string::npos) << output;

    Write({'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(Run(&output), 2);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

    remove(path);
    EXPECT_EQ(Run(&output), 2);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

#ifdef KORVANDEL_GIF_TEST
// A known game: the player sways along y = 600 until a hazard finds it.
PlayerInput Swaying(int frame)
{
    return {{std::floor(400.0f + 200.0f * std::sin(static_cast<float>(frame) / 60.0f)), 600.0f}, false};
}

TEST_F(Verify, AGifOfAReplayHoldsItsFramesAtTheGamesPace)
{
    PlayedGame game = PlayRecordedGame(42, -1, Swaying, 100000);
    Write(game.bytes);
    std::string gif = std::string(path) + ".gif";
    std::string command =
        std::string(KORVANDEL_PROGRAM) + " --replay " + path + " --gif " + gif + " >/dev/null";
    ASSERT_EQ(system(command.c_str()), 0);

    int error = 0;
    GifFileType *file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->SWidth, 800);
    EXPECT_EQ(file->SHeight, 800);
    // The game and a second of its end, at 240 frames a second, in centiseconds.
    int totalCs = 0;
    for (int i = 0; i < file->ImageCount; i++)
    {
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(file, i, &control);
        totalCs += control.DelayTime;
    }
    EXPECT_EQ(totalCs, (game.finalState.frameCount + 240) * 100 / 240);
    EXPECT_GT(file->ImageCount, game.finalState.frameCount / 6);
    // The first frame: the player's disc where the first input put it.
    const SavedImage &first = file->SavedImages[0];
    ASSERT_EQ(first.ImageDesc.Width, 800);
    const ColorMapObject *colours =
        first.ImageDesc.ColorMap != nullptr ? first.ImageDesc.ColorMap : file->SColorMap;
    PlayerInput start = Swaying(1);
    int at = 600 * 800 + static_cast<int>(start.mouse.x);
    GifColorType disc = colours->Colors[first.RasterBits[at]];
    EXPECT_EQ(disc.Red, 0);
    EXPECT_EQ(disc.Green, 82);
    EXPECT_EQ(disc.Blue, 172);
    DGifCloseFile(file, &error);
    remove(gif.c_str());
}
#endif

// Replays made by the Windows build (mingw-w64, under wine) and the page's (musl, under node) with
// tools/math_check/replay_games: each checks here, on the Linux build, to its own score.
TEST(ReplayFile, ReplaysFromTheOtherBuildsCheckHere)
{
    for (const char *name : {"windows-mingw-w64.rep", "page-musl.rep"})
    {
        std::string path = std::string(KORVANDEL_MADE_ELSEWHERE) + "/" + name;
        FILE *file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        std::vector<unsigned char> bytes(REPLAY_MAX_BYTES);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
        fclose(file);
        ReplayCheck check = CheckReplay(bytes.data(), bytes.size());
        EXPECT_EQ(check.status, REPLAY_OK) << name;
        EXPECT_TRUE(check.matches) << name;
        EXPECT_GT(check.score, 50.0f) << name;
    }
}

} // namespace
