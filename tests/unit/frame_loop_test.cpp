// The whole program on the stand-in: start-up order, the stages of a frame, shut-down order, and what
// follows from the stage order (spawn frames, a game ending on its first spawn, a click in the frame of the
// hit).

#include "scratch_folder.h"
#include "stand_in.h"

#include <algorithm>

int KorvandelMain(int argc, char **argv); // the game's main, renamed for the tests

class FrameLoop : public InScratchFolder
{
  protected:
    // Runs the program on the script and returns its exit status.
    int Run(const StandInScript &script)
    {
        StandInReset(script);
        return KorvandelMain(0, nullptr);
    }

    // The calls of each frame: frame 1 runs from the first WindowShouldClose to the first EndDrawing.
    static std::vector<std::vector<StandInCall>> Frames(void)
    {
        std::vector<std::vector<StandInCall>> frames(1);
        for (const StandInCall &call : StandInCalls())
        {
            frames.back().push_back(call);
            if (call.name == "EndDrawing")
            {
                frames.emplace_back();
            }
        }
        return frames;
    }

    static bool Drew(const std::vector<StandInCall> &frame, const std::string &text)
    {
        return std::any_of(frame.begin(), frame.end(),
                           [&](const StandInCall &call)
                           { return call.name == "DrawText" && call.text == text; });
    }

    static int Count(const std::vector<StandInCall> &frame, const std::string &name)
    {
        return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                              [&](const StandInCall &call) { return call.name == name; }));
    }

    // The player's disc as drawn in a frame (the last circle, drawn over every hazard).
    static std::vector<double> PlayerDisc(const std::vector<StandInCall> &frame)
    {
        for (auto call = frame.rbegin(); call != frame.rend(); ++call)
        {
            if (call->name == "DrawCircle")
            {
                return call->numbers;
            }
        }
        return {};
    }
};

TEST_F(FrameLoop, StartsUpAndShutsDownInOrder)
{
    StandInScript script;
    script.framesBeforeClose = 0;
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(StandInCallNames(),
              (std::vector<std::string>{"InitWindow", "InitAudioDevice", "LoadMusicStream", "PlayMusicStream",
                                        "SetTargetFPS", "GetMousePosition", "WindowShouldClose",
                                        "UnloadMusicStream", "CloseAudioDevice", "CloseWindow"}));
    const std::vector<StandInCall> &calls = StandInCalls();
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{800, 800}));
    EXPECT_EQ(calls[0].text, "Korvandel vIvazod");
    EXPECT_EQ(calls[2].text, "goodmusic.mp3");
    EXPECT_EQ(calls[4].numbers, std::vector<double>{240});
    EXPECT_EQ(ReadFile("hs.txt"), "(missing)"); // nothing is saved at shut-down
}

TEST_F(FrameLoop, AWaitingFrameRunsItsStagesInOrder)
{
    WriteFile("hs.txt", "57");
    StandInScript script;
    script.framesBeforeClose = 1;
    Run(script);
    std::vector<std::string> ignored = {"GetScreenWidth", "GetScreenHeight", "MeasureText"};
    std::vector<std::string> names = StandInCallNames(ignored);
    std::vector<std::string> frame(names.begin() + 7, names.end() - 4);
    EXPECT_EQ(frame, (std::vector<std::string>{
                         "UpdateMusicStream", "GetMousePosition", "IsMouseButtonPressed", "BeginDrawing",
                         "ClearBackground", "DrawCircle", "DrawText", "DrawText", "DrawText", "EndDrawing"}));
    EXPECT_TRUE(Drew(Frames()[0], "High Score: 57"));
    EXPECT_TRUE(Drew(Frames()[0], "Click to start the game"));
}

TEST_F(FrameLoop, ThePlayerIsAtTheCornerUntilTheFirstGatheredCursor)
{
    StandInScript script;
    script.framesBeforeClose = 3;
    script.onEndDrawing = [](int) { StandInCurrentScript().mouse = {321.7f, 456.2f}; };
    Run(script);
    std::vector<std::vector<StandInCall>> frames = Frames();
    EXPECT_EQ(PlayerDisc(frames[0]), (std::vector<double>{0, 0, 20, 0, 82, 172, 255}));
    EXPECT_EQ(PlayerDisc(frames[1]), (std::vector<double>{321, 456, 20, 0, 82, 172, 255}));
}

TEST_F(FrameLoop, HazardsSpawnOnTheScheduledFramesAimedAtThisFramesCursor)
{
    StandInScript script;
    script.framesBeforeClose = 962;
    script.leftPressed = true; // the click in frame 1 starts the game; later clicks while Playing do nothing
    script.mouse = {-5000.0f, -5000.0f}; // far outside the field, where no hazard ever reaches
    for (int spawn = 0; spawn < 20; spawn++)
    {
        script.randomValues.insert(script.randomValues.end(), {1, 400});
    }
    Run(script);

    std::vector<std::vector<StandInCall>> frames = Frames();
    std::vector<int> spawnFrames;
    for (int frame = 1; frame < static_cast<int>(frames.size()); frame++)
    {
        if (Count(frames[frame], "GetRandomValue") > 0)
        {
            EXPECT_EQ(Count(frames[frame], "GetRandomValue"), 2);
            spawnFrames.push_back(frame); // frames[k] is the frame whose frameCount is k
        }
    }
    EXPECT_EQ(spawnFrames, (std::vector<int>{100, 200, 297, 396, 490, 588, 686, 776, 873, 960}));

    std::vector<std::string> names;
    for (const StandInCall &call : frames[100])
    {
        names.push_back(call.name);
    }
    std::vector<std::string> start(names.begin(), names.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::string>{"WindowShouldClose", "UpdateMusicStream", "GetMousePosition",
                                               "IsMouseButtonPressed", "GetRandomValue", "GetScreenWidth"}));
}

TEST_F(FrameLoop, AGameCanEndOnItsFirstSpawnAndShowsTheWaitingScreenInThatFrame)
{
    WriteFile("hs.txt", "7");
    StandInScript script;
    script.framesBeforeClose = 103;
    script.mouse = {400.0f, 20.0f};
    script.randomValues = {0, 400}; // from the top, straight down onto the player
    script.onEndDrawing = [](int) { StandInCurrentScript().leftPressed = false; };
    script.leftPressed = true;
    Run(script);

    std::vector<std::vector<StandInCall>> frames = Frames();
    // frames[k] has frameCount k; the hazard spawns, steps and hits in frame 100 itself.
    EXPECT_FALSE(Drew(frames[99], "Click to start the game"));
    EXPECT_TRUE(Drew(frames[100], "Click to start the game"));
    EXPECT_EQ(ReadFile("hs.txt"), "7");
}

TEST_F(FrameLoop, AClickInTheFrameOfTheHitStartsTheNextGameBeforeAnythingIsDrawn)
{
    StandInScript script;
    script.framesBeforeClose = 103;
    script.mouse = {400.0f, 20.0f};
    script.randomValues = {0, 400};
    script.leftPressed = true; // held pressed in every frame
    Run(script);

    std::vector<std::vector<StandInCall>> frames = Frames();
    EXPECT_EQ(ReadFile("hs.txt"), "0"); // the game did end
    for (int frame = 1; frame < static_cast<int>(frames.size()); frame++)
    {
        EXPECT_FALSE(Drew(frames[frame], "Click to start the game")) << "frame " << frame;
    }
}
