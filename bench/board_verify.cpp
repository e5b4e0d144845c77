// board_verify.cpp: how many games one core checks a second, as the board checks each game sent to it
// (CheckReplay: the game's own rules over the replay's inputs). A one-minute game and a short one, played
// by the tests' dodging bot.  usage: board_verify [--smoke]

#include "replay.h"
#include "replay_maker.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{

void Measure(const char *what, const MadeReplay &game, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const unsigned char *bytes = (const unsigned char *)game.bytes.data();
    const Clock::time_point start = Clock::now();
    int checks = 0;
    double elapsed = 0;
    bool allMatched = true;
    while (elapsed < seconds)
    {
        allMatched = allMatched && CheckReplay(bytes, game.bytes.size()).matches;
        checks += 1;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf("board_verify: %s (%d frames, %.1f s of play, %zu bytes): %.0f games/s on one core, %.3f ms each%s\n",
                what, game.frames, game.frames / 240.0, game.bytes.size(), checks / elapsed, elapsed * 1000 / checks,
                allMatched ? "" : "  (A CHECK FAILED)");
}

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const double seconds = smoke ? 0.3 : 3.0;
    Measure("a one-minute game", MakeReplay(1, "benchTicket", 0, 240 * 60), seconds);
    Measure("a short game", MakeReplay(2, "benchTicket"), seconds);
    return 0;
}
