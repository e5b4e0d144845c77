// board.cpp: the routes, tickets, the start notice, the board's lists and its stored replays.

#include "board.h"

#include "text.h"
#include "tickets.h"

#include <chrono>
#include <cstdlib>

namespace
{

// Every how many tickets the forgotten ones are cleared away.
constexpr uint64_t FORGET_EVERY_TICKETS = 1000;
constexpr int DEFAULT_BOARD_LIMIT = 10;

// "/api/games/7/replay" as {"api", "games", "7", "replay"}; "/" as {""}.
std::vector<std::string> SplitPath(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A whole number in [1, max] written in plain digits, or 0.
int64_t ParseCount(const std::string &text, int64_t max)
{
    if (text.empty() || text.size() > 18)
        return 0;
    int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= max ? value : 0;
}

ApiResponse Json(int status, const std::string &body)
{
    ApiResponse response;
    response.status = status;
    response.body = body;
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

ApiResponse Unavailable()
{
    return Refuse(503, "the board's database cannot be reached just now; try again");
}

} // namespace

ApiResponse Refuse(int status, const std::string &reason)
{
    return Json(status, "{\"error\":" + JsonString(reason) + "}\n");
}

int64_t Board::SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Board::Board(Store &boardStore, BoardSettings boardSettings, std::function<int64_t()> clock)
    : store(boardStore), settings(boardSettings), nowMs(std::move(clock)),
      ticketRate(boardSettings.ticketsPerMinute, boardSettings.ticketBurst),
      gameRate(boardSettings.gamesPerMinute, boardSettings.gameBurst)
{
}

// The API is public and keeps no cookies, so a page from any origin (the game's page with a board address
// in its settings) may call it.
ApiResponse Board::Handle(const ApiRequest &request)
{
    ApiResponse response = Route(request);
    if (request.path.rfind("/api/", 0) == 0)
        response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return response;
}

ApiResponse Board::Route(const ApiRequest &request)
{
    const std::vector<std::string> parts = SplitPath(request.path);
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (parts.size() == 1 && (parts[0].empty() || parts[0] == "board") && get)
        return Page();
    if (parts.size() < 2 || parts[0] != "api")
        return Refuse(404, "no such page");
    if (request.method == "OPTIONS")
    {
        ApiResponse preflight = Json(204, "");
        preflight.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST");
        preflight.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
        preflight.headers.emplace_back("Access-Control-Max-Age", "86400");
        return preflight;
    }
    if (parts.size() == 2 && parts[1] == "tickets" && post)
        return IssueTicket(request);
    if (parts.size() == 4 && parts[1] == "tickets" && parts[3] == "start" && post)
        return NoteStart(parts[2]);
    if (parts.size() == 2 && parts[1] == "games" && post)
        return SubmitGame(request);
    if (parts.size() == 2 && parts[1] == "board" && get)
        return TopGames(request);
    if (parts.size() == 4 && parts[1] == "games" && parts[3] == "replay" && get)
        return Replay(parts[2]);
    const bool known =
        (parts.size() == 2 && (parts[1] == "tickets" || parts[1] == "games" || parts[1] == "board")) ||
        parts.size() == 4;
    return known ? Refuse(405, "that method is not used here") : Refuse(404, "no such page");
}

ApiResponse Board::IssueTicket(const ApiRequest &request)
{
    const int64_t now = nowMs();
    if (!ticketRate.Allow(request.address, now))
        return Refuse(429, "too many tickets from this address; wait a minute");
    TicketRecord ticket;
    if (!DrawTicket(&ticket.ticket, &ticket.seed))
        return Refuse(503, "the board cannot draw a ticket just now");
    ticket.issuedMs = now;
    if (store.AddTicket(ticket) != StoreOutcome::Done)
        return Unavailable();
    if (++ticketsIssued % FORGET_EVERY_TICKETS == 0)
        store.ForgetTickets(now - settings.keepTicketsMs);
    return Json(201, "{\"ticket\":" + JsonString(ticket.ticket) + ",\"seed\":" + std::to_string(ticket.seed) +
                         ",\"start_within_seconds\":" + std::to_string(settings.startWindowMs / 1000) +
                         "}\n");
}

ApiResponse Board::NoteStart(const std::string &ticket)
{
    if (!LooksLikeTicket(ticket))
        return Refuse(404, "no such ticket");
    TicketRecord found;
    const int64_t now = nowMs();
    switch (store.FindTicket(ticket, &found))
    {
    case StoreOutcome::Done:
        break;
    case StoreOutcome::NotFound:
        return Refuse(404, "no such ticket");
    case StoreOutcome::AlreadyUsed:
        return Refuse(409, "this ticket's game is already on the board");
    default:
        return Unavailable();
    }
    switch (store.NoteStart(ticket, now, found.issuedMs + settings.startWindowMs))
    {
    case StoreOutcome::Done:
        return Json(200, "{\"started\":true}\n");
    case StoreOutcome::NotFound:
        return Refuse(404, "no such ticket");
    case StoreOutcome::AlreadyUsed:
        return Refuse(409, "this ticket's game has already started");
    case StoreOutcome::TooLate:
        return Refuse(410, "this ticket is too old to start a game with; ask for a new one");
    default:
        return Unavailable();
    }
}

ApiResponse Board::TopGames(const ApiRequest &request)
{
    int64_t limit = DEFAULT_BOARD_LIMIT;
    if (const auto given = request.query.find("limit"); given != request.query.end())
    {
        limit = ParseCount(given->second, settings.boardLimitMax);
        if (limit == 0)
            return Refuse(400,
                          "limit must be a whole number from 1 to " + std::to_string(settings.boardLimitMax));
    }
    std::vector<GameRecord> games;
    if (store.TopGames((int)limit, &games) != StoreOutcome::Done)
        return Unavailable();
    std::string body = "{\"games\":[";
    size_t rank = 0;
    for (size_t i = 0; i < games.size(); ++i)
    {
        const GameRecord &game = games[i];
        // Tied games share the rank of the first of them, as a submission's answer counts it.
        if (i == 0 || game.score != games[i - 1].score)
            rank = i + 1;
        body += i ? "," : "";
        body += "{\"rank\":" + std::to_string(rank) + ",\"name\":" + JsonString(game.name) +
                ",\"score\":" + std::to_string((int64_t)game.score) +
                ",\"frames\":" + std::to_string(game.frames) +
                ",\"date\":" + JsonString(UtcDate(game.playedMs)) + ",\"id\":" + std::to_string(game.id) +
                ",\"replay\":" + JsonString("/api/games/" + std::to_string(game.id) + "/replay") + "}";
    }
    return Json(200, body + "]}\n");
}

ApiResponse Board::Replay(const std::string &id)
{
    const int64_t number = ParseCount(id, INT64_MAX / 10);
    std::vector<unsigned char> replay;
    const StoreOutcome found = number ? store.GameReplay(number, &replay) : StoreOutcome::NotFound;
    if (found == StoreOutcome::NotFound)
        return Refuse(404, "no such game");
    if (found != StoreOutcome::Done)
        return Unavailable();
    ApiResponse response;
    response.contentType = "application/octet-stream";
    response.body.assign(replay.begin(), replay.end());
    response.headers.emplace_back("Content-Disposition",
                                  "attachment; filename=\"korvandel-" + id + ".replay\"");
    return response;
}
