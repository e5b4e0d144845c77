// math_check.cpp: what this build's C library computes for the rules' atan2, sin and cos, over every value
// the rules can give them, as hashes to compare between builds (glibc, mingw-w64 under wine, musl in the
// page under node).
//
// The aim takes atan2 of two whole-pixel differences, each within REACH of 0 (a replay's cursor is at most
// REPLAY_MAX_CURSOR from the corner, a hazard spawns at most 820 from it); the step takes sin and cos of the
// float that atan2's result was stored as, which lies in [-pi, pi]. Every float of [-pi, pi] is taken, a
// superset of the headings. Each block of inputs gives one FNV-1a hash of the results' bits, so two builds'
// outputs differ exactly in the blocks where a result differs; "list" prints each result of one block.
//
//   math_check atan2 REACH ROWS_PER_BLOCK     rows dx = -REACH..REACH, each dy = -REACH..REACH
//   math_check sincos FLOATS_PER_BLOCK        every float of [-pi, pi], in order of their bits
//   math_check list-atan2 REACH DX            the row dx
//   math_check list-sincos FIRST COUNT        floats from the bits FIRST on
//   math_check sincos-reachable REACH FLOATS_PER_BLOCK [BLOCK...]
//                                             only the headings atan2 reaches (the bitmap takes 256 MiB);
//                                             the listed blocks' results are printed one a line; built
//                                             with -DMATH_CHECK_HEADING and src/heading_math.cpp, the
//                                             game's own sin and cos instead of the C library's

#ifdef MATH_CHECK_HEADING
#include "heading_math.h"
#endif

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t Mix(uint64_t hash, uint64_t value)
{
    for (int i = 0; i < 8; i++)
    {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3u;
    }
    return hash;
}

static uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static uint64_t DoubleBits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static float BitsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The heading as the rules store it.
static float Heading(int dx, int dy)
{
    return (float)atan2((double)dx, (double)dy);
}

// The floats of [-pi, pi] in one order: bits 0 (+0) up to pi's, then 0x80000000 (-0) up to -pi's.
static const uint32_t PI_BITS =
    0x40490FDB; // the float nearest pi, just above it: atan2's float results reach it

static uint32_t NthFloatBits(uint64_t n)
{
    return n <= PI_BITS ? (uint32_t)n : (uint32_t)(0x80000000u + (n - PI_BITS - 1));
}

// The place of a float of [-pi, pi] in NthFloatBits' order.
static uint64_t FloatIndex(uint32_t bits)
{
    return bits < 0x80000000u ? bits : (uint64_t)PI_BITS + 1 + (bits - 0x80000000u);
}

// sin and cos of every heading atan2 reaches from whole-pixel differences within `reach`, in blocks.
static int ReachableSinCos(int reach, uint64_t perBlock, int listed, char **blocks)
{
    uint64_t count = 2 * ((uint64_t)PI_BITS + 1);
    uint8_t *reached = (uint8_t *)calloc(count / 8 + 1, 1);
    if (reached == nullptr)
    {
        fprintf(stderr, "no memory for the bitmap\n");
        return 1;
    }
    for (int dx = -reach; dx <= reach; dx++)
    {
        for (int dy = -reach; dy <= reach; dy++)
        {
            uint64_t n = FloatIndex(FloatBits(Heading(dx, dy)));
            reached[n / 8] |= (uint8_t)(1u << (n % 8));
        }
    }
    uint64_t total = 0xCBF29CE484222325u;
    uint64_t block = total;
    uint64_t headings = 0;
    for (uint64_t n = 0; n < count; n++)
    {
        if ((reached[n / 8] >> (n % 8)) & 1)
        {
            headings += 1;
#ifdef MATH_CHECK_HEADING
            // The game's own (src/heading_math.cpp) instead of the C library's.
            HeadingStep step = HeadingSineCosine(BitsFloat(NthFloatBits(n)));
            uint64_t s = DoubleBits(step.sine);
            uint64_t c = DoubleBits(step.cosine);
#else
            double heading = (double)BitsFloat(NthFloatBits(n));
            uint64_t s = DoubleBits(sin(heading));
            uint64_t c = DoubleBits(cos(heading));
#endif
            block = Mix(Mix(block, s), c);
            for (int i = 0; i < listed; i++)
            {
                if (strtoull(blocks[i], nullptr, 10) == n / perBlock)
                {
                    printf("%08x %016llx %016llx\n", NthFloatBits(n), (unsigned long long)s,
                           (unsigned long long)c);
                }
            }
        }
        if ((n + 1) % perBlock == 0 || n + 1 == count)
        {
            if (listed == 0)
            {
                printf("reachable sincos block %llu: %016llx\n", (unsigned long long)(n / perBlock),
                       (unsigned long long)block);
            }
            total = Mix(total, block);
            block = 0xCBF29CE484222325u;
        }
    }
    printf("reachable sincos all: %016llx over %llu headings\n", (unsigned long long)total,
           (unsigned long long)headings);
    free(reached);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "sincos-reachable") == 0)
    {
        return ReachableSinCos(atoi(argv[2]), strtoull(argv[3], nullptr, 10), argc - 4, argv + 4);
    }
    if (argc == 4 && strcmp(argv[1], "atan2") == 0)
    {
        int reach = atoi(argv[2]);
        int rows = atoi(argv[3]);
        uint64_t total = 0xCBF29CE484222325u;
        uint64_t block = total;
        int inBlock = 0;
        for (int dx = -reach; dx <= reach; dx++)
        {
            for (int dy = -reach; dy <= reach; dy++)
            {
                block = Mix(block, FloatBits(Heading(dx, dy)));
            }
            if (++inBlock == rows || dx == reach)
            {
                printf("atan2 rows to %d: %016llx\n", dx, (unsigned long long)block);
                total = Mix(total, block);
                block = 0xCBF29CE484222325u;
                inBlock = 0;
            }
        }
        printf("atan2 all: %016llx\n", (unsigned long long)total);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "sincos") == 0)
    {
        uint64_t perBlock = strtoull(argv[2], nullptr, 10);
        uint64_t count = 2 * ((uint64_t)PI_BITS + 1);
        uint64_t total = 0xCBF29CE484222325u;
        uint64_t block = total;
        for (uint64_t n = 0; n < count; n++)
        {
            double heading = (double)BitsFloat(NthFloatBits(n));
            block = Mix(Mix(block, DoubleBits(sin(heading))), DoubleBits(cos(heading)));
            if ((n + 1) % perBlock == 0 || n + 1 == count)
            {
                printf("sincos to %llu: %016llx\n", (unsigned long long)n, (unsigned long long)block);
                total = Mix(total, block);
                block = 0xCBF29CE484222325u;
            }
        }
        printf("sincos all: %016llx\n", (unsigned long long)total);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "list-atan2") == 0)
    {
        int reach = atoi(argv[2]);
        int dx = atoi(argv[3]);
        for (int dy = -reach; dy <= reach; dy++)
        {
            printf("%d %d %08x\n", dx, dy, FloatBits(Heading(dx, dy)));
        }
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "list-sincos") == 0)
    {
        uint64_t first = strtoull(argv[2], nullptr, 10);
        uint64_t count = strtoull(argv[3], nullptr, 10);
        for (uint64_t n = first; n < first + count; n++)
        {
            double heading = (double)BitsFloat(NthFloatBits(n));
            printf("%08x %016llx %016llx\n", NthFloatBits(n), (unsigned long long)DoubleBits(sin(heading)),
                   (unsigned long long)DoubleBits(cos(heading)));
        }
        return 0;
    }
    fprintf(stderr, "usage: see the comment at the top of math_check.cpp\n");
    return 2;
}
