// main.cpp: korvandel-board, the world board of Korvandel vIvazod. One command serves it: a SQLite file in
// the working folder by default, or a PostgreSQL database that several servers share.

#include "board.h"
#include "http_server.h"
#include "options.h"
#include "store.h"

#include <cstdio>

int main(int argc, char **argv)
{
    BoardOptions options;
    std::string error;
    bool help = false;
    if (!ParseOptions(argc, argv, &options, &error, &help))
    {
        std::fputs(error.c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    // One database connection for each thread that may need one at once.
    std::unique_ptr<Store> store = OpenStore(options.database, options.threads, &error);
    if (!store)
    {
        std::fprintf(stderr, "korvandel-board: %s\n", error.c_str());
        return 1;
    }
    BoardSettings settings;
    settings.ticketsPerMinute = options.ticketsPerMinute;
    settings.gamesPerMinute = options.gamesPerMinute;
    Board board(*store, settings, Board::SystemNowMs);
    return ServeBoard(board, options);
}
