// board_client_web.cpp: the board client of the page. The page's own script (board_page.js) talks to the
// board with fetch(), which never holds up the game: a ticket is asked for before each game and its start
// told at the click, but a finished game is only offered to the player, and sent when they ask.

#include "board_client.h"

#include <emscripten.h>

// Each asks board_page.js, which answers at once from what it holds.
EM_JS(int, PageStartBoard, (void), { return KorvandelPage.startBoard() ? 1 : 0; });
EM_JS(int, PageTakeTicket, (uint32_t * seed, char *ticket, int capacity),
      { return KorvandelPage.takeTicket(seed, ticket, capacity) ? 1 : 0; });
EM_JS(void, PageNoteStart, (const char *ticket), { KorvandelPage.noteStart(UTF8ToString(ticket)); });
EM_JS(void, PageOfferGame, (const unsigned char *replay, int size),
      { KorvandelPage.offerGame(replay, size); });

bool StartBoardClient(void)
{
    return PageStartBoard() != 0;
}

bool TakeBoardTicket(BoardTicket *ticket)
{
    return PageTakeTicket(&ticket->seed, ticket->ticket, static_cast<int>(sizeof ticket->ticket)) != 0;
}

void NoteBoardGameStart(const char *ticket)
{
    PageNoteStart(ticket);
}

void SendBoardGame(const unsigned char *replay, size_t size)
{
    if (size <= BOARD_REPLAY_MAX_BYTES)
    {
        PageOfferGame(replay, static_cast<int>(size));
    }
}

void StopBoardClient(void) {}
