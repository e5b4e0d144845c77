// board_client_off.cpp: the board client of a build without an HTTP library (the page, where the page's
// own script talks to the board; a Windows build): it says so when asked for a board, and sends nothing.

#include "board_client.h"

#include "board_client_settings.h"

#include <stdio.h>
#include <stdlib.h>

bool StartBoardClientWith(const BoardClientSettings *settings)
{
    (void)settings;
    printf("WARNING: BOARD: this build of the game sends no games to a board\n");
    fflush(stdout);
    return false;
}

bool StartBoardClient(void)
{
    const char *url = getenv("KORVANDEL_BOARD");
    if (url == nullptr || url[0] == '\0')
        return false;
    return StartBoardClientWith(nullptr);
}

bool TakeBoardTicket(BoardTicket *ticket)
{
    (void)ticket;
    return false;
}

void NoteBoardGameStart(const char *ticket)
{
    (void)ticket;
}

void SendBoardGame(const unsigned char *replay, size_t size)
{
    (void)replay;
    (void)size;
}

void StopBoardClient(void) {}
