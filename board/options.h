// options.h: korvandel-board's command line.

#ifndef KORVANDEL_BOARD_OPTIONS_H
#define KORVANDEL_BOARD_OPTIONS_H

#include <string>

struct BoardOptions
{
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database = "board.sqlite"; // a SQLite file, or postgresql://...
    std::string page;                      // the game's page to serve beside the board, if any
    int threads = 32;                      // connections served at once
    double ticketsPerMinute = 30;          // per address; 0 for no limit
    double gamesPerMinute = 12;
};

// Fills `options` from argv; false with a message for the user in `error` (or "" for --help, whose text is
// in `error` too).
bool ParseOptions(int argc, char **argv, BoardOptions *options, std::string *error, bool *help);

#endif // KORVANDEL_BOARD_OPTIONS_H
