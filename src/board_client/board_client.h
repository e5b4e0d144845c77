// board_client.h: the desktop game's games sent to a world board, beside the game and never in its way.
//
// Off unless the player sets KORVANDEL_BOARD (the board's http:// or https:// address) and KORVANDEL_NAME
// (the name the games go on the board under). Then a worker thread of the client's own fetches a ticket
// before each game (its seed becomes the game's seed, the ticket goes into the replay), tells the board at
// the click that the game has started, sends each finished game's replay and writes the board's answer to
// the log: the rank, or the one-line reason it was refused. Every call below only copies into or out of the
// worker's hands under a lock held for that copy, so the frame loop never waits on the network; a board
// that cannot be reached costs nothing but the ranking.

#ifndef KORVANDEL_BOARD_CLIENT_H
#define KORVANDEL_BOARD_CLIENT_H

#include <stddef.h>
#include <stdint.h>

static constexpr size_t BOARD_TICKET_MAX = 64;             // as a replay holds one: 1 to 64 of [A-Za-z0-9_-]
static constexpr size_t BOARD_REPLAY_MAX_BYTES = 1u << 20; // the largest replay a board takes

// A ticket from the board: the seed the next game must use and the ticket its replay carries.
struct BoardTicket
{
    uint32_t seed;
    char ticket[BOARD_TICKET_MAX + 1];
};

// Starts the client when KORVANDEL_BOARD and KORVANDEL_NAME are set (true), else does nothing (false).
bool StartBoardClient(void);

// At the click that starts a game: the ticket fetched for it, if one is ready (true); the next one is then
// fetched in the background. False when the client is off or no ticket has come yet (that game is played
// unranked).
bool TakeBoardTicket(BoardTicket *ticket);

// Tells the board, in the background, that the game of this ticket has started now.
void NoteBoardGameStart(const char *ticket);

// Sends a finished game's replay (copied: the caller's buffer is free again at once) in the background.
void SendBoardGame(const unsigned char *replay, size_t size);

// At shut-down: lets the worker finish what it holds for a few seconds at most, then ends it.
void StopBoardClient(void);

#endif // KORVANDEL_BOARD_CLIENT_H
