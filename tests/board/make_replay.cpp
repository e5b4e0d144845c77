// make_replay.cpp: replays of the tests' bot for the server tests and benchmarks.
//   board_make_replay SEED TICKET [EXTRA [DODGING_FRAMES]]  one replay to standard output, its frames and
//                                                           score to standard error
//   board_make_replay --batch DIR                           for each "SEED TICKET" line of standard input,
//                                                           DIR/N.replay (N from 0)

#include "replay_maker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{

int Batch(const char *folder)
{
    unsigned long seed = 0;
    std::string ticket;
    for (int n = 0; std::cin >> seed >> ticket; ++n)
    {
        const MadeReplay made = MakeReplay((uint32_t)seed, ticket);
        const std::string path = std::string(folder) + "/" + std::to_string(n) + ".replay";
        FILE *file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(made.bytes.data(), 1, made.bytes.size(), file) != made.bytes.size() ||
            std::fclose(file) != 0)
        {
            std::fprintf(stderr, "board_make_replay: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--batch") == 0)
        return Batch(argv[2]);
    if (argc < 3)
    {
        std::fputs("usage: board_make_replay SEED TICKET [EXTRA [DODGING_FRAMES]] | --batch DIR\n", stderr);
        return 2;
    }
    const MadeReplay made = MakeReplay((uint32_t)std::strtoul(argv[1], nullptr, 10), argv[2],
                                       argc > 3 ? std::strtof(argv[3], nullptr) : 0.0f,
                                       argc > 4 ? (int32_t)std::strtol(argv[4], nullptr, 10) : 240);
    std::fwrite(made.bytes.data(), 1, made.bytes.size(), stdout);
    std::fprintf(stderr, "%d %.9g\n", made.frames, (double)made.score);
    return 0;
}
