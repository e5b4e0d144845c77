// http_server.h: the board over HTTP (cpp-httplib), and the game's page beside it.

#ifndef KORVANDEL_BOARD_HTTP_SERVER_H
#define KORVANDEL_BOARD_HTTP_SERVER_H

#include "board.h"
#include "options.h"

// Serves until SIGINT or SIGTERM; the process's exit status.
int ServeBoard(Board &board, const BoardOptions &options);

#endif // KORVANDEL_BOARD_HTTP_SERVER_H
