// random.cpp: GetRandomValue on SplitMix64, uniform with no modulo bias.

#include "random.h"

#include "raylib.h"

#include <ctime>

namespace
{

uint64_t randomState = 0;

// The next 64 random bits (SplitMix64: tiny, fast, and passes the usual statistical batteries).
uint64_t NextRandom(void)
{
    randomState += 0x9E3779B97F4A7C15u;
    uint64_t z = randomState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

} // namespace

// Restarts the generator from `seed`.
void SeedRandom(uint64_t seed)
{
    randomState = seed;
}

void SetRandomSeed(unsigned int seed)
{
    SeedRandom(seed);
}

// The wall clock to the nanosecond (as far as the system keeps it), so two runs started in the same second
// still differ. POSIX's clock_gettime: Linux, emscripten and mingw-w64 (whose C runtime, msvcrt, has no
// timespec_get) all have it, with nothing more to load than the C library.
void SeedRandomFromClock(void)
{
    timespec wall = {};
    clock_gettime(CLOCK_REALTIME, &wall);
    SeedRandom((uint64_t)wall.tv_sec * 1000000000u + (uint64_t)wall.tv_nsec);
}

// A uniform integer in [min, max] (either order).
int GetRandomValue(int min, int max)
{
    if (min > max)
    {
        const int swap = min;
        min = max;
        max = swap;
    }
    const uint64_t span = (uint64_t)((int64_t)max - (int64_t)min) + 1; // 1 to 2^32
    // Reject the lowest (2^64 mod span) values so that every residue is equally likely.
    const uint64_t reject = (0 - span) % span;
    uint64_t bits = NextRandom();
    while (bits < reject)
    {
        bits = NextRandom();
    }
    return (int)((int64_t)min + (int64_t)(bits % span));
}
