// board_client.cpp: the worker thread that talks to the board, and the calls that hand it work.
//
// The frame loop's calls take the lock only to copy a ticket out or a replay in; the worker holds it only
// to take its next job or store an answer, never across a request. Jobs are done in the order that keeps
// games ranked: a start notice first (the board counts real time from it), then finished games, then the
// next ticket.

#include "board_client.h"

#include "board_answer.h"
#include "board_client_settings.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int CONNECT_TIMEOUT_SECONDS = 5;
constexpr int TRANSFER_TIMEOUT_SECONDS = 10;
constexpr int SHUTDOWN_WAIT_MS = 5000;        // the board's slack for a late game: waiting longer is useless
constexpr int FIRST_RETRY_MS = 2000;          // a failed ticket is asked for again after this, then doubling
constexpr int LONGEST_RETRY_MS = 60000;       // to at most this
constexpr int BUSY_BOARD_RETRY_MS = 60000;    // a board that says "too many" is left alone this long
constexpr int64_t TICKET_SPARE_SECONDS = 120; // a ticket this near its start window's end is fetched anew
constexpr int GAME_RETRIES = 2;         // a game the board could not store just now is sent again this often
constexpr int GAME_RETRY_MS = 1000;     // after this long each time
constexpr int ABORT_WAIT_MS = 1000;     // a request cut short ends within this, or is left to run
constexpr size_t MAX_QUEUED_GAMES = 20; // games waiting for an unreachable board beyond this are dropped

struct Client
{
    BoardAddress address;
    std::string boardUrl; // as the player gave it, for the log
    std::string name;
    void (*log)(const char *line);
    int shutdownWaitMs;
    int retryMs;

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool idle = true;
    bool sending = false;              // a start notice or a game is on its way
    bool aborting = false;             // StopBoardClient cuts what is in flight short
    bool done = false;                 // the worker has left its loop
    httplib::Client *active = nullptr; // the request in flight, which aborting stops
    bool ticketReady = false;
    BoardTicket ticket = {};
    Clock::time_point ticketExpires;
    Clock::time_point nextTicketTry;
    int ticketRetryMs = 0;
    bool ticketFailureLogged = false;
    int gamesWithoutTicket = 0;
    std::deque<std::string> starts;
    std::deque<std::vector<unsigned char>> games;
    std::thread worker;
    Client *earlierAbandoned = nullptr;
};

Client *client = nullptr;    // the one client of the process, from StartBoardClient to StopBoardClient
Client *abandoned = nullptr; // clients whose worker outlived StopBoardClient's wait, to the process's end

void Log(Client *c, const char *level, const std::string &text)
{
    std::string line = std::string(level) + ": BOARD: " + text;
    c->log(line.c_str());
}

void LogToStandardOutput(const char *line)
{
    // raylib's log goes to standard output line by line; the client's lines sit among them.
    printf("%s\n", line);
    fflush(stdout);
}

// What a request that got no answer ran into, in the player's words.
std::string Unreached(const Client *c, httplib::Error error)
{
    switch (error)
    {
    case httplib::Error::Connection:
    case httplib::Error::ConnectionTimeout:
        return c->boardUrl + " cannot be reached";
    case httplib::Error::SSLServerVerification:
        return c->boardUrl + "'s certificate is not one this system trusts (or is not for that name)";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
        return "no secure connection to " + c->boardUrl + " could be made";
    case httplib::Error::Read:
    case httplib::Error::Write:
        return c->boardUrl + " stopped answering";
    default:
        return c->boardUrl + " did not answer (" + httplib::to_string(error) + ")";
    }
}

// The board's own reason for a refusal, or the status when it gave none.
std::string Reason(const httplib::Response &response)
{
    std::string error;
    if (JsonMember(response.body, "error", &error) && !error.empty())
        return LogSafe(error);
    return "the board answered " + std::to_string(response.status);
}

httplib::Result Post(Client *c, const std::string &path, const unsigned char *body, size_t size,
                     const char *type)
{
    httplib::Client http(c->address.origin);
    http.set_connection_timeout(CONNECT_TIMEOUT_SECONDS, 0);
    http.set_read_timeout(TRANSFER_TIMEOUT_SECONDS, 0);
    http.set_write_timeout(TRANSFER_TIMEOUT_SECONDS, 0);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    http.enable_server_certificate_verification(true); // against the system's certificates
#endif
    {
        std::lock_guard<std::mutex> hold(c->lock);
        if (c->aborting)
            return httplib::Result(nullptr, httplib::Error::Canceled);
        c->active = &http;
    }
    httplib::Result result =
        http.Post((c->address.path + path).c_str(), reinterpret_cast<const char *>(body), size, type);
    std::lock_guard<std::mutex> hold(c->lock);
    c->active = nullptr;
    return result;
}

void FetchTicket(Client *c)
{
    httplib::Result result = Post(c, "/api/tickets", nullptr, 0, "application/octet-stream");
    std::string why;
    BoardTicket fetched = {};
    int64_t startWithin = 3600;
    int retryMs = 0;
    if (!result)
    {
        why = Unreached(c, result.error());
    }
    else if (result->status != 201 && result->status != 200)
    {
        why = Reason(*result);
        retryMs = result->status == 429 ? BUSY_BOARD_RETRY_MS : 0;
    }
    else
    {
        std::string ticket;
        std::string seed;
        std::string within;
        uint64_t seedValue = 0;
        uint64_t withinValue = 0;
        if (!JsonMember(result->body, "ticket", &ticket) || !IsBoardTicket(ticket) ||
            !JsonMember(result->body, "seed", &seed) || !ParseWholeNumber(seed, UINT32_MAX, &seedValue))
        {
            why = "the board's ticket cannot be read";
        }
        else
        {
            fetched.seed = static_cast<uint32_t>(seedValue);
            memcpy(fetched.ticket, ticket.c_str(), ticket.size() + 1);
            if (JsonMember(result->body, "start_within_seconds", &within) &&
                ParseWholeNumber(within, 7 * 24 * 3600, &withinValue))
                startWithin = static_cast<int64_t>(withinValue);
        }
    }

    // Logged once the lock is let go: the frame loop never waits on the log's writes either.
    std::string said;
    {
        std::lock_guard<std::mutex> hold(c->lock);
        Clock::time_point now = Clock::now();
        if (why.empty())
        {
            c->ticket = fetched;
            c->ticketReady = true;
            int64_t keepSeconds =
                startWithin > 2 * TICKET_SPARE_SECONDS ? startWithin - TICKET_SPARE_SECONDS : startWithin / 2;
            c->ticketExpires = now + std::chrono::seconds(keepSeconds);
            c->ticketRetryMs = 0;
            if (c->ticketFailureLogged)
                said = "tickets come from " + c->boardUrl + " again";
            c->ticketFailureLogged = false;
        }
        else
        {
            // Said once until tickets come again, so an unreachable board does not fill the log.
            if (!c->ticketFailureLogged)
                said = "no ticket from the board, so the next game is not ranked: " + why;
            c->ticketFailureLogged = true;
            c->ticketRetryMs =
                c->ticketRetryMs == 0 ? c->retryMs : std::min(c->ticketRetryMs * 2, LONGEST_RETRY_MS);
            c->nextTicketTry = now + std::chrono::milliseconds(std::max(retryMs, c->ticketRetryMs));
        }
    }
    if (!said.empty())
        Log(c, why.empty() ? "INFO" : "WARNING", said);
}

void SendStart(Client *c, const std::string &ticket)
{
    httplib::Result result =
        Post(c, "/api/tickets/" + ticket + "/start", nullptr, 0, "application/octet-stream");
    if (!result)
        Log(c, "WARNING",
            "the board did not hear this game start, so it will not rank it: " +
                Unreached(c, result.error()));
    else if (result->status != 200 && result->status != 201)
        Log(c, "WARNING",
            "the board did not take this game's start, so it will not rank it: " + Reason(*result));
}

// True for an answer worth asking again: the board says it cannot store the game just now, or no
// connection could be made (so nothing was sent). A game sent whose answer was lost is not sent again.
bool WorthAgain(const httplib::Result &result)
{
    if (!result)
        return result.error() == httplib::Error::Connection ||
               result.error() == httplib::Error::ConnectionTimeout;
    return result->status == 503;
}

// Waits before asking again; false once the shut-down cuts the client short.
bool PauseUnlessAborting(Client *c, int ms)
{
    std::unique_lock<std::mutex> hold(c->lock);
    return !c->wake.wait_for(hold, std::chrono::milliseconds(ms), [c] { return c->aborting; });
}

void SendGame(Client *c, const std::vector<unsigned char> &replay)
{
    std::string game = "this game";
    const std::string path = "/api/games?name=" + QueryEncode(c->name);
    httplib::Result result = Post(c, path, replay.data(), replay.size(), "application/octet-stream");
    // Within the board's slack for real time: a game that arrives later is refused anyway.
    for (int again = 0; again < GAME_RETRIES && WorthAgain(result) && PauseUnlessAborting(c, GAME_RETRY_MS);
         ++again)
        result = Post(c, path, replay.data(), replay.size(), "application/octet-stream");
    if (!result)
    {
        Log(c, "WARNING", game + " was not sent, so it is not ranked: " + Unreached(c, result.error()));
        return;
    }
    if (result->status != 201 && result->status != 200)
    {
        Log(c, "WARNING", game + " is not ranked: " + Reason(*result));
        return;
    }
    std::string rank;
    std::string score;
    uint64_t rankValue = 0;
    if (!JsonMember(result->body, "rank", &rank) || !ParseWholeNumber(rank, UINT64_MAX / 10, &rankValue))
    {
        Log(c, "INFO", game + " is on the board (it gave no rank)");
        return;
    }
    if (JsonMember(result->body, "score", &score))
        game = "the game of " + LogSafe(score, 20) + " points";
    Log(c, "INFO",
        game + " is ranked " + std::to_string(rankValue) + " on " + c->boardUrl + " as " + LogSafe(c->name));
}

void Work(Client *c)
{
    std::unique_lock<std::mutex> hold(c->lock);
    while (true)
    {
        Clock::time_point now = Clock::now();
        if (c->ticketReady && now >= c->ticketExpires)
            c->ticketReady = false; // too near its end to start a game with: a fresh one is fetched
        if (c->gamesWithoutTicket > 0)
        {
            c->gamesWithoutTicket = 0;
            hold.unlock();
            Log(c, "WARNING", "no ticket had come from the board when this game started: it is not ranked");
            hold.lock();
            continue;
        }
        bool wantTicket = !c->ticketReady && !c->stopping;
        if (!c->starts.empty())
        {
            std::string ticket = c->starts.front();
            c->starts.pop_front();
            c->idle = false;
            c->sending = true;
            hold.unlock();
            SendStart(c, ticket);
            hold.lock();
            c->sending = false;
        }
        else if (!c->games.empty())
        {
            std::vector<unsigned char> replay = std::move(c->games.front());
            c->games.pop_front();
            c->idle = false;
            c->sending = true;
            hold.unlock();
            SendGame(c, replay);
            hold.lock();
            c->sending = false;
        }
        else if (wantTicket && now >= c->nextTicketTry)
        {
            c->idle = false;
            hold.unlock();
            FetchTicket(c);
            hold.lock();
        }
        else if (c->stopping)
        {
            break;
        }
        else
        {
            c->idle = true;
            c->wake.notify_all();
            Clock::time_point until = wantTicket       ? c->nextTicketTry
                                      : c->ticketReady ? c->ticketExpires
                                                       : now + std::chrono::hours(1);
            c->wake.wait_until(hold, until);
        }
    }
    c->idle = true;
    c->done = true;
    c->wake.notify_all();
}

} // namespace

bool StartBoardClientWith(const BoardClientSettings *settings)
{
    Client *c = new Client;
    c->log = settings->log != nullptr ? settings->log : LogToStandardOutput;
    c->shutdownWaitMs = settings->shutdownWaitMs > 0 ? settings->shutdownWaitMs : SHUTDOWN_WAIT_MS;
    c->retryMs = settings->retryMs > 0 ? settings->retryMs : FIRST_RETRY_MS;
    std::string why;
    c->boardUrl = settings->url != nullptr ? settings->url : "";
    c->name = settings->name != nullptr ? settings->name : "";
    if (client != nullptr)
        why = "the client is already running";
    else if (!ParseBoardAddress(c->boardUrl, &c->address, &why))
        why = LogSafe(c->boardUrl) + ": " + why;
    else if (c->name.empty())
        why = "the name to put games on the board under is empty";
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    else if (c->address.origin.rfind("https", 0) == 0)
        why = "this build reaches boards over http:// only";
#endif
    if (!why.empty())
    {
        Log(c, "WARNING", "no games are sent to a board: " + why);
        delete c;
        return false;
    }
    c->boardUrl = LogSafe(c->address.origin + c->address.path); // as the log names it from now on
    Log(c, "INFO", "games are sent to " + c->boardUrl + " as " + LogSafe(c->name));
    c->worker = std::thread(Work, c);
    client = c;
    return true;
}

bool StartBoardClient(void)
{
    const char *url = getenv("KORVANDEL_BOARD");
    const char *name = getenv("KORVANDEL_NAME");
    if (url == nullptr || url[0] == '\0')
        return false; // off unless the player asks
    if (name == nullptr || name[0] == '\0')
    {
        LogToStandardOutput(
            "WARNING: BOARD: KORVANDEL_BOARD is set but KORVANDEL_NAME is not: no games are sent");
        return false;
    }
    BoardClientSettings settings = {url, name, nullptr, 0, 0};
    return StartBoardClientWith(&settings);
}

bool TakeBoardTicket(BoardTicket *ticket)
{
    if (client == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(client->lock);
    bool ready = client->ticketReady && Clock::now() < client->ticketExpires;
    if (ready)
        *ticket = client->ticket;
    else
        ++client->gamesWithoutTicket; // the worker says so in the log
    client->ticketReady = false;
    client->wake.notify_all();
    return ready;
}

void NoteBoardGameStart(const char *ticket)
{
    if (client == nullptr || ticket == nullptr || !IsBoardTicket(ticket))
        return;
    std::lock_guard<std::mutex> hold(client->lock);
    client->starts.emplace_back(ticket);
    client->wake.notify_all();
}

void SendBoardGame(const unsigned char *replay, size_t size)
{
    if (client == nullptr || replay == nullptr || size == 0 || size > BOARD_REPLAY_MAX_BYTES)
        return;
    std::lock_guard<std::mutex> hold(client->lock);
    if (client->games.size() >= MAX_QUEUED_GAMES)
        client->games.pop_front(); // far too late for real time by now anyway
    client->games.emplace_back(replay, replay + size);
    client->wake.notify_all();
}

void StopBoardClient(void)
{
    if (client == nullptr)
        return;
    Client *c = client;
    std::unique_lock<std::mutex> hold(c->lock);
    c->stopping = true;
    c->wake.notify_all();
    // The worker sends what it holds (no more tickets); a board slower than the wait costs those games.
    bool sent = c->wake.wait_for(hold, std::chrono::milliseconds(c->shutdownWaitMs),
                                 [c] { return !c->sending && c->starts.empty() && c->games.empty(); });
    // What is still in flight (a ticket no game will use, or a game the board is too slow for) is cut short.
    c->aborting = true;
    c->wake.notify_all(); // a worker pausing before it asks again
    if (c->active != nullptr)
        c->active->stop();
    bool ended = c->wake.wait_for(hold, std::chrono::milliseconds(ABORT_WAIT_MS), [c] { return c->done; });
    hold.unlock();
    client = nullptr;
    if (!sent)
        Log(c, "WARNING", "the board did not answer in time: the games still being sent are not ranked");
    if (ended)
    {
        c->worker.join();
        delete c;
        return;
    }
    // Left to the process's end, still reachable: the worker may still be inside a request that uses it.
    c->earlierAbandoned = abandoned;
    abandoned = c;
    c->worker.detach();
}
