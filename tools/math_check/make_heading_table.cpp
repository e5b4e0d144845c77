// make_heading_table.cpp: the headings where glibc's sin or cos is not the correctly rounded double, for
// src/heading_exceptions.inc.
//
// Run on the Linux (glibc) build. A heading is a float of atan2(dx, dy) of whole-pixel differences within
// REACH of 0 (a replay's cursor is within REPLAY_MAX_CURSOR of the window's corner, a hazard spawns within
// 820 of it). For every such heading it compares HeadingSineCosine's correctly rounded results, without the
// table, with glibc's sin and cos, and prints each difference as a table row: the heading's bits and how
// many ulps glibc's results lie from them. Then, with the table, the game's functions are glibc's on every
// heading a replay can reach.
//
//   make_heading_table REACH THREADS > src/heading_exceptions.inc

#include "heading_math.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <thread>
#include <vector>

static uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static int64_t DoubleBits(double value)
{
    int64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Row
{
    uint32_t bits;
    int sineUlps;
    int cosineUlps;
};

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: make_heading_table REACH THREADS\n");
        return 2;
    }
    const int reach = atoi(argv[1]);
    const int threads = atoi(argv[2]);
    // Every heading reached, as a bitmap over the 2^32 float bit patterns (512 MiB).
    std::vector<uint8_t> reached((size_t(1) << 32) / 8, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
    {
        workers.emplace_back(
            [&, t]
            {
                for (int dx = -reach + t; dx <= reach; dx += threads)
                {
                    for (int dy = -reach; dy <= reach; dy++)
                    {
                        uint32_t bits = FloatBits(
                            static_cast<float>(atan2(static_cast<double>(dx), static_cast<double>(dy))));
                        __atomic_fetch_or(&reached[bits / 8], static_cast<uint8_t>(1u << (bits % 8)),
                                          __ATOMIC_RELAXED);
                    }
                }
            });
    }
    for (std::thread &worker : workers)
    {
        worker.join();
    }
    workers.clear();
    std::vector<std::vector<Row>> rows(threads);
    std::vector<size_t> counted(threads, 0);
    const size_t bytes = reached.size();
    for (int t = 0; t < threads; t++)
    {
        workers.emplace_back(
            [&, t]
            {
                for (size_t i = static_cast<size_t>(t); i < bytes; i += static_cast<size_t>(threads))
                {
                    for (int bit = 0; bit < 8; bit++)
                    {
                        if (((reached[i] >> bit) & 1) == 0)
                        {
                            continue;
                        }
                        uint32_t bits = static_cast<uint32_t>(i * 8 + static_cast<size_t>(bit));
                        counted[t] += 1;
                        float heading;
                        memcpy(&heading, &bits, sizeof heading);
                        HeadingStep step = HeadingSineCosineUncorrected(heading);
                        double x = static_cast<double>(heading);
                        int64_t sineUlps = DoubleBits(sin(x)) - DoubleBits(step.sine);
                        int64_t cosineUlps = DoubleBits(cos(x)) - DoubleBits(step.cosine);
                        if (sineUlps != 0 || cosineUlps != 0)
                        {
                            rows[t].push_back(
                                Row{bits, static_cast<int>(sineUlps), static_cast<int>(cosineUlps)});
                        }
                    }
                }
            });
    }
    for (std::thread &worker : workers)
    {
        worker.join();
    }
    size_t headingCount = 0;
    for (size_t n : counted)
    {
        headingCount += n;
    }
    std::vector<Row> all;
    for (const std::vector<Row> &list : rows)
    {
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end(), [](const Row &a, const Row &b) { return a.bits < b.bits; });
    printf(
        "// heading_exceptions.inc: made by tools/math_check/make_heading_table %d on glibc: the %zu of the\n"
        "// %zu headings of whole-pixel differences within %d where glibc's sin or cos is not the correctly\n"
        "// rounded double. Each is one number, (its bits less the previous one's) * 9 + (sine's ulps + 1) * "
        "3\n"
        "// + (cosine's ulps + 1), the ulps being glibc's result less the correctly rounded one, in bytes "
        "of\n"
        "// 7 bits, low first, the top bit set on every byte of a number but its last.\n",
        reach, all.size(), headingCount, reach);
    uint32_t previous = 0;
    int onLine = 0;
    for (const Row &row : all)
    {
        if (row.sineUlps < -1 || row.sineUlps > 1 || row.cosineUlps < -1 || row.cosineUlps > 1)
        {
            fprintf(stderr, "%08x: an exception the table cannot hold\n", row.bits);
            return 1;
        }
        uint64_t number = static_cast<uint64_t>(row.bits - previous) * 9 +
                          static_cast<uint64_t>((row.sineUlps + 1) * 3 + row.cosineUlps + 1);
        do
        {
            unsigned byte = static_cast<unsigned>(number & 0x7F);
            number >>= 7;
            printf("%u,%s", number != 0 ? byte | 0x80 : byte, ++onLine % 24 == 0 ? "\n" : "");
        } while (number != 0);
        previous = row.bits;
    }
    printf("\n");
    fprintf(stderr, "%zu exceptions over %zu headings\n", all.size(), headingCount);
    return 0;
}
