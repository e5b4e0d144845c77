// The hazard ring: spawning, aiming, motion, scoring on escape and the hit test.

#include "gameplay.h"
#include "stand_in.h"

#include <gtest/gtest.h>

#include <math.h>

// A state with an 800 x 800 window open on the stand-in and the given random values to come.
static GameState WithWindow(std::deque<int> randomValues)
{
    StandInScript script;
    // The values are handed out in order, two for each spawn: the side, then the place along it.
    script.randomValues = std::move(randomValues);
    StandInReset(script);
    InitWindow(800, 800, "test");
    GameState state = {};
    // 1.25 has an exact binary form, so speeds and steps can be compared without a tolerance.
    state.hazardSpeed = 1.25f;
    return state;
}

struct SpawnRow
{
    const char *edge;
    // 0 is top, 1 bottom, 2 left and 3 right.
    int side;
    int along;
    Vector2 player;
    float x;
    float y;
    int dx; // the whole-pixel differences the heading is aimed with
    int dy;
};

TEST(SpawnHazard, PlacesItJustOutsideTheChosenEdgeAimedAtThePlayer)
{
    // Each start lies 20, one hazard radius, outside its edge. In the left row the hazard starts
    // at x = -20 and the player is at 300.9, so the difference 320.9 is cut to 320. In the right
    // row -5.7 - 820 = -825.7 becomes -825.
    const SpawnRow rows[] = {
        {"top", 0, 123, {400.0f, 400.0f}, 123.0f, -20.0f, 277, 420},
        {"bottom", 1, 800, {10.5f, 10.5f}, 800.0f, 820.0f, -789, -809},
        {"left", 2, 0, {300.9f, 0.0f}, -20.0f, 0.0f, 320, 0},
        {"right", 3, 456, {-5.7f, 456.0f}, 820.0f, 456.0f, -825, 0},
        // Differences are truncated toward zero: -0.5 is 0, not -1, so this one flies straight down.
        {"top, within a pixel", 0, 400, {399.5f, -19.5f}, 400.0f, -20.0f, 0, 0},
    };
    for (const SpawnRow &row : rows)
    {
        SCOPED_TRACE(row.edge);
        GameState state = WithWindow({row.side, row.along});
        state.player.position = row.player;
        SpawnHazard(&state);

        const Hazard &hazard = state.hazards[0];
        // After a spawn nextSlot names the slot just filled, not the one after it: 0 after the
        // first spawn, 199 after the two hundredth.
        EXPECT_EQ(state.nextSlot, 0);
        EXPECT_EQ(hazard.active, 1);
        EXPECT_EQ(hazard.radius, 20.0f);
        EXPECT_EQ(hazard.speed, 1.25f);
        EXPECT_EQ(hazard.x, row.x);
        EXPECT_EQ(hazard.y, row.y);
        // With dx as the first argument the heading is measured from straight down: 0 is down,
        // pi/2 right and pi up. A difference of 0, 0 gives 0, which is down.
        EXPECT_EQ(hazard.heading, static_cast<float>(atan2(row.dx, row.dy)));

        // Side first, then the position along that edge, across the window's whole width or height.
        std::vector<std::vector<double>> randomArguments;
        for (const StandInCall &call : StandInCalls())
        {
            if (call.name == "GetRandomValue")
            {
                randomArguments.push_back(call.numbers);
            }
        }
        EXPECT_EQ(randomArguments, (std::vector<std::vector<double>>{{0, 3}, {0, 800}}));
    }
}

TEST(SpawnHazard, AHazardFromTheLeftFliesRightAndBarelyDrifts)
{
    GameState state = WithWindow({2, 300});
    state.player.position = {300.0f, 300.0f};
    SpawnHazard(&state);
    EXPECT_EQ(state.hazards[0].heading, static_cast<float>(M_PI / 2));

    MoveHazards(&state);
    EXPECT_EQ(state.hazards[0].x, -20.0f + 1.25f);
    // Pi/2 rounded to float has a cosine of about -4e-8, so the vertical step is tiny but not
    // zero.
    EXPECT_NEAR(state.hazards[0].y, 300.0f, 1e-6f);
}

TEST(SpawnHazard, TheRingWrapsOverEveryGameAndOverwritesWhatItFinds)
{
    std::deque<int> randomValues;
    // One spawn more than the ring's 200 slots, so the last one has to wrap. Each position equals
    // its spawn number, which puts the 201st hazard at x = 200 and makes it easy to recognise.
    for (int spawn = 0; spawn < 201; spawn++)
    {
        randomValues.insert(randomValues.end(), {0, spawn % 801});
    }
    GameState state = WithWindow(randomValues);
    for (int spawn = 0; spawn < 200; spawn++)
    {
        SpawnHazard(&state);
        // A new game begins after 100 spawns. If that reset the ring, the next 100 spawns would
        // end at slot 99 instead of 199.
        if (spawn == 99)
        {
            // The ring position is the program's, not the game's.
            ClearHazards(&state);
            StartGame(&state);
        }
    }
    EXPECT_EQ(state.nextSlot, 199);
    // Slot 0 went through ClearHazards halfway, so it is marked active by hand to give the
    // wrapping spawn something to overwrite.
    state.hazards[0].active = 1;
    state.hazards[0].x = 12345.0f; // still "in flight" when the ring comes round
    SpawnHazard(&state);
    EXPECT_EQ(state.nextSlot, 0);
    EXPECT_EQ(state.hazards[0].x, 200.0f);
    EXPECT_EQ(state.score, 0.0f); // the overwritten hazard earns nothing
}

struct MoveRow
{
    const char *what;
    float x;
    float y;
    float heading;
    float speed;
    // Also decides the expected score: a hazard that is retired earns its points, one that stays
    // earns nothing.
    bool stillActive;
};

TEST(MoveHazards, RetiresAndScoresOnlyWhatPassesBeyondTheField)
{
    // The limits are -50 and 850, and a hazard exactly on one stays. Heading 0 moves only
    // downwards, so the first four rows keep their x. For the bottom limit the step counts: 849.5
    // + 0.5 = 850 stays, while 849.51 + 0.5 passes it. Heading pi moves up, from -49.9 to -50.4.
    const MoveRow rows[] = {
        {"x exactly on the right limit", 850.0f, 100.0f, 0.0f, 0.5f, true},
        {"x just beyond the right limit", 850.01f, 100.0f, 0.0f, 0.5f, false},
        {"x exactly on the left limit", -50.0f, 100.0f, 0.0f, 0.5f, true},
        {"x just beyond the left limit", -50.01f, 100.0f, 0.0f, 0.5f, false},
        {"steps onto the bottom limit", 100.0f, 849.5f, 0.0f, 0.5f, true},
        {"steps beyond the bottom limit", 100.0f, 849.51f, 0.0f, 0.5f, false},
        {"steps beyond the top limit", 100.0f, -49.9f, static_cast<float>(M_PI), 0.5f, false},
        {"well inside", 400.0f, 400.0f, 1.0f, 7.0f, true},
    };
    for (const MoveRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        GameState state = {};
        state.score = 10.0f;
        state.pointsPerHazard = 1.5f;
        // The rest of the ring is free, so exactly one hazard can score: 10 + 1.5 = 11.5.
        state.hazards[7] = Hazard{row.x, row.y, row.heading, 20.0f, row.speed, 1};
        MoveHazards(&state);
        EXPECT_EQ(state.hazards[7].active, row.stillActive ? 1 : 0);
        EXPECT_EQ(state.score, row.stillActive ? 10.0f : 11.5f);
    }
}

struct HitRow
{
    const char *what;
    float dx; // hazard centre minus player centre
    float dy;
    bool hit;
};

TEST(PlayerHit, TouchesWhenTheTruncatedDistanceIsBelowBothRadii)
{
    // Both radii are 20, so the squared distance is held against 40 x 40 = 1600 and must be below
    // it. 39.9 squared is 1592.01, cut to 1592, a hit. 28.29 squared is 800.32, cut to 800; twice
    // that is 1600, no hit.
    const HitRow rows[] = {
        {"same centre", 0.0f, 0.0f, true},
        {"39.9 apart", 39.9f, 0.0f, true},
        {"40 apart along x", 40.0f, 0.0f, false},
        {"40 apart along -y", 0.0f, -40.0f, false},
        // 799.9 and 800.9 truncate to 799 and 800: the sum 1599 touches although the centres are 40.01 apart.
        {"just over 40, truncated squares", 28.2825f, 28.3001f, true},
        {"just over 40, squares sum to 1600", 28.29f, 28.29f, false},
        {"far", 300.0f, 300.0f, false},
    };
    for (const HitRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        GameState state = {};
        // With the player at the origin, the row's differences serve directly as the hazard's
        // coordinates.
        state.player.position = {0.0f, 0.0f};
        state.hazards[3] = Hazard{row.dx, row.dy, 0.0f, 20.0f, 1.0f, 1};
        EXPECT_EQ(PlayerHit(&state), row.hit);
    }
}

TEST(PlayerHit, IgnoresFreeSlots)
{
    GameState state = {};
    state.player.position = {400.0f, 400.0f};
    // The centres coincide, so only the final 0, the active flag, keeps this from being a hit.
    state.hazards[0] = Hazard{400.0f, 400.0f, 0.0f, 20.0f, 1.0f, 0};
    EXPECT_FALSE(PlayerHit(&state));
}
