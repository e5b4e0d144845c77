// gameplay.cpp: when a game runs, how hard it is, and what the hazards do.
//
// The arithmetic below is deliberately mixed-precision: state is float or 32-bit integer, some steps are
// done in double, and some float differences are truncated to whole pixels before use. Each step is kept
// exactly as it is, because a float-for-double change moves where hazards fly and on which frame a game
// ends; tests/unit/difficulty_test.cpp (UpdateDifficulty.FollowsTheScheduleToTheBit) and
// tests/unit/hazards_test.cpp (the aim, the step and the truncated hit distance) pin every step.

#include "gameplay.h"

#include "heading_math.h"

#include <math.h>

// Difficulty schedule.
static constexpr int32_t MIN_SPAWN_INTERVAL = 10;        // reached 90 s into a game
static constexpr int32_t FRAMES_PER_INTERVAL_STEP = 240; // the interval shrinks by one frame this often
static constexpr double MAX_HAZARD_SPEED = 7.0;          // reached 620 s into a game
static constexpr double FRAMES_PER_SPEED_UNIT = 24000.0; // frames for the speed to grow by 1 pixel per frame
static constexpr double MAX_POINTS_PER_HAZARD = 6.0;     // reached 476 s into a game

// Hazards.
static constexpr float HAZARD_RADIUS = 20.0f;
// The far spawn edges are the window the game opens; the place along an edge spans the window as it
// reports its size. For the game's fixed window the two agree.
static constexpr float FAR_EDGE_X = static_cast<float>(SCREEN_WIDTH);  // the right spawn edge
static constexpr float FAR_EDGE_Y = static_cast<float>(SCREEN_HEIGHT); // the bottom spawn edge
static constexpr int FIELD_MARGIN = 50; // the field is the window and this much beyond each of its edges
// A hazard whose centre passes beyond these has left the field; the field is square, so both axes share them.
static constexpr float FIELD_MIN = static_cast<float>(-FIELD_MARGIN);
static constexpr float FIELD_MAX = static_cast<float>(SCREEN_WIDTH + FIELD_MARGIN);

// The span of a spawn's place along an edge: the window as it reports its size. A game replayed without a
// window (a replay's check) is spanned by the window every game is played in, which is the game's own size.
static int SpawnSpanX(void)
{
    return IsWindowReady() ? GetScreenWidth() : SCREEN_WIDTH;
}

static int SpawnSpanY(void)
{
    return IsWindowReady() ? GetScreenHeight() : SCREEN_HEIGHT;
}

bool UpdateGame(GameState *state, PlayerInput input)
{
    if (state->playState == Playing)
    {
        UpdateDifficulty(state);
    }
    state->player.position = input.mouse;
    if (state->frameCount % state->spawnInterval == 0 && state->playState == Playing)
    {
        SpawnHazard(state);
    }
    MoveHazards(state);
    bool ended = PlayerHit(state);
    if (ended)
    {
        EndGame(state);
    }
    if (state->playState == Waiting && input.leftPressed)
    {
        StartGame(state);
    }
    return ended;
}

void UpdateDifficulty(GameState *state)
{
    state->frameCount += 1;

    int32_t interval = START_SPAWN_INTERVAL - state->frameCount / FRAMES_PER_INTERVAL_STEP;
    state->spawnInterval = interval <= MIN_SPAWN_INTERVAL ? MIN_SPAWN_INTERVAL : interval;

    double speed = static_cast<double>(static_cast<float>(state->frameCount)) / FRAMES_PER_SPEED_UNIT +
                   START_HAZARD_SPEED;
    state->hazardSpeed = static_cast<float>(speed > MAX_HAZARD_SPEED ? MAX_HAZARD_SPEED : speed);

    // The product is a float product; only the scaling and the cap are in double.
    float product = static_cast<float>(START_SPAWN_INTERVAL - state->spawnInterval) * state->hazardSpeed;
    double points = static_cast<double>(product) / 100.0 + 1.0;
    state->pointsPerHazard =
        static_cast<float>(points > MAX_POINTS_PER_HAZARD ? MAX_POINTS_PER_HAZARD : points);
}

void StartGame(GameState *state)
{
    // Interval, speed and points keep the last game's values until the next UpdateDifficulty, which runs
    // before anything can use them; the ring's next slot carries over too.
    state->playState = Playing;
    state->score = 0.0f;
    state->frameCount = 0;
}

int32_t WholeScore(float score)
{
    double whole = trunc(static_cast<double>(score));
    if (whole >= static_cast<double>(INT32_MAX))
    {
        return INT32_MAX;
    }
    if (whole <= static_cast<double>(INT32_MIN))
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(whole);
}

void EndGame(GameState *state)
{
    ClearHazards(state);
    state->playState = Waiting;
    // Compared as whole numbers, never through float: float would round a best score above 2^24.
    int32_t whole = WholeScore(state->score);
    if (whole > state->highScore)
    {
        state->highScore = whole;
    }
}

void ClearHazards(GameState *state)
{
    for (Hazard &hazard : state->hazards)
    {
        hazard.active = 0;
    }
}

void SpawnHazard(GameState *state)
{
    // A plain ring: the next slot is taken whatever it holds. In play it is always free, because any
    // hazard leaves the field long before 200 more have spawned.
    state->nextSlot += 1;
    if (state->nextSlot == MAX_HAZARDS)
    {
        state->nextSlot = 0;
    }
    Hazard *hazard = &state->hazards[state->nextSlot];
    hazard->active = 1;
    hazard->radius = HAZARD_RADIUS;

    // Side first, then the position along it.
    switch (GetRandomValue(0, 3))
    {
    case 0: // top
        hazard->x = static_cast<float>(GetRandomValue(0, SpawnSpanX()));
        hazard->y = -hazard->radius;
        break;
    case 1: // bottom
        hazard->x = static_cast<float>(GetRandomValue(0, SpawnSpanX()));
        hazard->y = hazard->radius + FAR_EDGE_Y;
        break;
    case 2: // left
        hazard->x = -hazard->radius;
        hazard->y = static_cast<float>(GetRandomValue(0, SpawnSpanY()));
        break;
    default: // right
        hazard->x = hazard->radius + FAR_EDGE_X;
        hazard->y = static_cast<float>(GetRandomValue(0, SpawnSpanY()));
        break;
    }
    hazard->speed = state->hazardSpeed;

    // Aimed at the player to the whole pixel; atan2 takes the x difference first, because the step is
    // (sin heading, cos heading).
    int dx = static_cast<int>(state->player.position.x - hazard->x);
    int dy = static_cast<int>(state->player.position.y - hazard->y);
    hazard->heading = static_cast<float>(atan2(static_cast<double>(dx), static_cast<double>(dy)));
}

void MoveHazards(GameState *state)
{
    for (Hazard &hazard : state->hazards)
    {
        if (hazard.active == 0)
        {
            continue;
        }
        // sin and cos of the heading in double, the same on every build (heading_math.h).
        HeadingStep step = HeadingSineCosine(hazard.heading);
        hazard.x =
            static_cast<float>(static_cast<double>(hazard.x) + step.sine * static_cast<double>(hazard.speed));
        hazard.y = static_cast<float>(static_cast<double>(hazard.y) +
                                      step.cosine * static_cast<double>(hazard.speed));
        // Strict limits: a centre exactly on the edge of the field is still in play.
        if (hazard.x > FIELD_MAX || hazard.x < FIELD_MIN || hazard.y > FIELD_MAX || hazard.y < FIELD_MIN)
        {
            hazard.active = 0;
            state->score += state->pointsPerHazard;
        }
    }
}

bool PlayerHit(const GameState *state)
{
    for (const Hazard &hazard : state->hazards)
    {
        if (hazard.active == 0)
        {
            continue;
        }
        // Each square is truncated to an integer before the sum, and so is the distance, so centres a
        // little over 40 pixels apart can still touch while (40, 0) does not.
        int dxSquared = static_cast<int>(pow(static_cast<double>(hazard.x - state->player.position.x), 2.0));
        int dySquared = static_cast<int>(pow(static_cast<double>(hazard.y - state->player.position.y), 2.0));
        int distance = static_cast<int>(sqrt(static_cast<double>(dxSquared + dySquared)));
        if (hazard.radius + state->player.radius > static_cast<float>(distance))
        {
            return true;
        }
    }
    return false;
}
