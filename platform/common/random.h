// random.h: the generator behind GetRandomValue.

#ifndef KORVANDEL_RANDOM_H
#define KORVANDEL_RANDOM_H

#include <cstdint>

// Restarts the random generator from a known seed, so a test can reproduce a run.
void SeedRandom(uint64_t seed);

// Seeds the generator from the wall clock, as opening a window does.
void SeedRandomFromClock(void);

#endif // KORVANDEL_RANDOM_H
