// store.h: where the board keeps its tickets and games, SQLite's file or a shared PostgreSQL.
//
// Every write is answered only once it is durable: SQLite in WAL mode with a full sync at each commit,
// PostgreSQL's own commit. A game and the consumption of its ticket are one transaction, and the games'
// ticket column is unique, so a ticket's game is stored at most once however many servers race for it.

#ifndef KORVANDEL_BOARD_STORE_H
#define KORVANDEL_BOARD_STORE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A ticket the board handed out: the seed its game must use, when it was issued and when its game began
// (the client's notice at the click), in milliseconds since the Unix epoch.
struct TicketRecord
{
    std::string ticket;
    uint32_t seed = 0;
    int64_t issuedMs = 0;
    std::optional<int64_t> startedMs;
};

// A game as the board ranks it. The score is the game's exact float; pages show its whole part.
struct GameRecord
{
    int64_t id = 0;
    std::string ticket;
    std::string name;
    double score = 0;
    int32_t frames = 0;
    int64_t playedMs = 0; // when the board accepted it
};

enum class StoreOutcome
{
    Done,
    NotFound,    // no such ticket or game
    AlreadyUsed, // the ticket's game is stored already (or its start was already noted)
    TooLate,     // the start notice came after the ticket's window
    Unavailable, // the database could not be reached or failed; nothing was changed
};

// Games are also counted per band of one whole point of score, in the game's own transaction, so that a
// game's rank is a sum over the bands above and a count within its own band, not a count of every better
// game.
int64_t ScoreBand(double score);

struct StoredGame
{
    StoreOutcome outcome = StoreOutcome::Unavailable;
    int64_t id = 0;   // the new game's, or with AlreadyUsed the game already stored for the ticket
    int64_t rank = 0; // 1 + the games with a better score (tied games share a rank)
};

class Store
{
  public:
    virtual ~Store() = default;
    virtual StoreOutcome AddTicket(const TicketRecord &ticket) = 0;
    // Notes the game's start once, if it comes no later than `latestMs`.
    virtual StoreOutcome NoteStart(const std::string &ticket, int64_t startedMs, int64_t latestMs) = 0;
    virtual StoreOutcome FindTicket(const std::string &ticket, TicketRecord *found) = 0;
    // Stores the game and consumes its ticket in one durable transaction; the game's id and rank.
    virtual StoredGame AddGame(const GameRecord &game, const std::vector<unsigned char> &replay) = 0;
    // The best `limit` games, best first (ties: the earlier game listed first).
    virtual StoreOutcome TopGames(int limit, std::vector<GameRecord> *games) = 0;
    virtual StoreOutcome GameReplay(int64_t id, std::vector<unsigned char> *replay) = 0;
    // Forgets tickets issued before `beforeMs` that no game used.
    virtual void ForgetTickets(int64_t beforeMs) = 0;
};

// Opens (creating its tables if need be) "postgresql://..." / "postgres://..." through libpq, or else a
// SQLite file at that path. Null with a one-line reason in `error` if it cannot.
std::unique_ptr<Store> OpenStore(const std::string &where, int connections, std::string *error);
std::unique_ptr<Store> OpenSqliteStore(const std::string &path, int connections, std::string *error);
std::unique_ptr<Store> OpenPostgresStore(const std::string &url, int connections, std::string *error);

#endif // KORVANDEL_BOARD_STORE_H
