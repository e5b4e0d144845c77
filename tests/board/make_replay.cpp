// make_replay.cpp: board_make_replay SEED TICKET [EXTRA [DODGING_FRAMES]] writes a replay of a short game to
// standard output, and its frames and score to standard error, for the server tests.

#include "replay_maker.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        std::fputs("usage: board_make_replay SEED TICKET [EXTRA [DODGING_FRAMES]]\n", stderr);
        return 2;
    }
    const MadeReplay made = MakeReplay((uint32_t)std::strtoul(argv[1], nullptr, 10), argv[2],
                                       argc > 3 ? std::strtof(argv[3], nullptr) : 0.0f,
                                       argc > 4 ? (int32_t)std::strtol(argv[4], nullptr, 10) : 240);
    std::fwrite(made.bytes.data(), 1, made.bytes.size(), stdout);
    std::fprintf(stderr, "%d %.9g\n", made.frames, (double)made.score);
    return 0;
}
