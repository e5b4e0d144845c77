// board_client_settings.h: the client started from settings given directly rather than from the
// environment, and its log taken by the caller: how the client's own tests drive it.

#ifndef KORVANDEL_BOARD_CLIENT_SETTINGS_H
#define KORVANDEL_BOARD_CLIENT_SETTINGS_H

struct BoardClientSettings
{
    const char *url;               // the board's address, http:// or https://, maybe with a path
    const char *name;              // the player's name on the board
    void (*log)(const char *line); // takes each log line, "INFO: BOARD: ..." without a line end
    int shutdownWaitMs;            // how long StopBoardClient lets the worker finish its sends
    int retryMs;                   // the first wait before a failed ticket is asked for again
};

// Starts the client (true), or logs why the settings cannot be used and stays off (false).
bool StartBoardClientWith(const BoardClientSettings *settings);

#endif // KORVANDEL_BOARD_CLIENT_SETTINGS_H
