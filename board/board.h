// board.h: the board's request handling, apart from any HTTP library, so tests and the fuzz target can call
// it directly.
//
// The board hands out tickets, each with the seed its game must use, hears when a ticket's game starts, and
// takes finished games as replays. A game goes on the board only when the board's own replay of it (src/'s
// rules, linked in) reaches the score it claims, under the seed of a ticket the board issued and no game
// has used, played no slower and no faster than real time, and once it is durably stored.

#ifndef KORVANDEL_BOARD_BOARD_H
#define KORVANDEL_BOARD_BOARD_H

#include "rate_limit.h"
#include "store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What the board allows; the defaults are what docs/board.md states.
struct BoardSettings
{
    int64_t slackMs = 5000;           // real time may differ from the game's frames / 240 by this much
    int64_t startWindowMs = 3600000;  // a ticket's game must start within this of its issue
    int64_t keepTicketsMs = 86400000; // unused tickets are forgotten after a day
    double ticketsPerMinute = 30;     // per address, with bursts of ticketBurst
    double ticketBurst = 10;
    double gamesPerMinute = 12; // per address, with bursts of gameBurst
    double gameBurst = 6;
    int boardLimitMax = 1000; // GET /api/board?limit=N gives at most this many
};

struct ApiRequest
{
    std::string method; // "GET", "POST", ...
    std::string path;   // without the query
    std::multimap<std::string, std::string> query;
    std::string body;
    size_t bodySize = 0; // as announced, which may be more than `body` holds when it was not read
    std::string address; // the peer's IP address
};

struct ApiResponse
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class Board
{
  public:
    Board(Store &boardStore, BoardSettings boardSettings, std::function<int64_t()> clock);
    ApiResponse Handle(const ApiRequest &request);

    // The board's clock: milliseconds since the Unix epoch.
    static int64_t SystemNowMs();

  private:
    ApiResponse Route(const ApiRequest &request);
    ApiResponse IssueTicket(const ApiRequest &request);
    ApiResponse NoteStart(const std::string &ticket);
    ApiResponse SubmitGame(const ApiRequest &request);
    ApiResponse TopGames(const ApiRequest &request);
    ApiResponse Replay(const std::string &id);
    ApiResponse Page();

    Store &store;
    BoardSettings settings;
    std::function<int64_t()> nowMs;
    RateLimit ticketRate;
    RateLimit gameRate;
    std::atomic<uint64_t> ticketsIssued{0};
};

// A JSON refusal: {"error": reason}.
ApiResponse Refuse(int status, const std::string &reason);

#endif // KORVANDEL_BOARD_BOARD_H
