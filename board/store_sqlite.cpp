// store_sqlite.cpp: the board's store in one SQLite file, the default: nothing to set up.
//
// WAL mode lets readers go on while a game is written; synchronous=FULL syncs the log at every commit, so
// a game answered 201 survives the process being killed or the machine losing power. Writers take the
// database's lock at BEGIN IMMEDIATE and wait up to the busy timeout for one another.

#include "store.h"

#include "connection_pool.h"

#include <sqlite3.h>

#include <cmath>

namespace
{

// Keeps issued tickets and finished games in SQLite tables, behind a pool of connections opened
// once and leased for the length of a call. A ticket's row is added, may get a start time, and is
// deleted in the same transaction that stores its game, so a ticket missing from tickets may still
// be found in games. That transaction also raises a per-band counter in score_bands, from which a
// new game's rank is worked out without counting the whole table. Open must succeed before a store
// is used; OpenSqliteStore sees to that.
constexpr int BUSY_TIMEOUT_MS = 10000;

// Run again at every start, so each statement must do no harm to a database that already has its
// tables. UNIQUE on games.ticket holds a ticket to one game even after its tickets row is gone.
// The last INSERT fills score_bands from existing games, and only while that table is empty:
// scores 12.1, 12.9 and 14.0 give band 12 a count of 2 and band 14 a count of 1.
const char *const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS tickets (
    ticket TEXT PRIMARY KEY,
    seed INTEGER NOT NULL,
    issued_ms INTEGER NOT NULL,
    started_ms INTEGER
);
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ticket TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    score REAL NOT NULL,
    frames INTEGER NOT NULL,
    played_ms INTEGER NOT NULL,
    replay BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS games_by_rank ON games (score DESC, id);
CREATE INDEX IF NOT EXISTS tickets_by_age ON tickets (issued_ms);
CREATE TABLE IF NOT EXISTS score_bands (
    band INTEGER NOT NULL,
    shard INTEGER NOT NULL,
    games INTEGER NOT NULL,
    PRIMARY KEY (band, shard)
);
INSERT INTO score_bands (band, shard, games)
    SELECT CAST(score AS INTEGER), 0, COUNT(*) FROM games WHERE NOT EXISTS (SELECT 1 FROM score_bands)
    GROUP BY CAST(score AS INTEGER);
)sql";

// One prepared statement for one call, finalized on every path.
class Statement
{
  public:
    Statement(sqlite3 *db, const char *sql)
    {
        // A failed prepare leaves a null statement; Step then answers SQLITE_ERROR, so callers
        // check the step's result and need not ask ok() first.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~Statement()
    {
        sqlite3_finalize(statement);
    }
    // A copy would finalize the same statement twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const
    {
        return statement != nullptr;
    }
    // Parameters are numbered from 1, while the columns read below are numbered from 0.
    void Bind(int index, int64_t value)
    {
        sqlite3_bind_int64(statement, index, value);
    }
    void Bind(int index, double value)
    {
        sqlite3_bind_double(statement, index, value);
    }
    void Bind(int index, const std::string &value)
    {
        // SQLITE_TRANSIENT has SQLite copy the text during the call, so a temporary string may be
        // bound.
        sqlite3_bind_text(statement, index, value.data(), (int)value.size(), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, const std::vector<unsigned char> &value)
    {
        // SQLITE_STATIC spares a copy of the replay, so the vector must stay alive and unchanged
        // until the statement has been stepped.
        sqlite3_bind_blob(statement, index, value.data(), (int)value.size(), SQLITE_STATIC);
    }
    int Step()
    {
        return ok() ? sqlite3_step(statement) : SQLITE_ERROR;
    }
    int64_t Int(int column)
    {
        return sqlite3_column_int64(statement, column);
    }
    double Real(int column)
    {
        return sqlite3_column_double(statement, column);
    }
    bool IsNull(int column)
    {
        return sqlite3_column_type(statement, column) == SQLITE_NULL;
    }
    std::string Text(int column)
    {
        // The text is fetched before its byte count, because the fetch may convert the value and
        // change its length. Taking the count from SQLite also keeps a NUL inside the text.
        const unsigned char *text = sqlite3_column_text(statement, column);
        return text ? std::string((const char *)text, (size_t)sqlite3_column_bytes(statement, column)) : "";
    }
    std::vector<unsigned char> Blob(int column)
    {
        // A blob of no bytes comes back as a null pointer with a count of 0, which makes an empty
        // vector.
        const unsigned char *blob = (const unsigned char *)sqlite3_column_blob(statement, column);
        return std::vector<unsigned char>(blob, blob + sqlite3_column_bytes(statement, column));
    }

  private:
    sqlite3_stmt *statement = nullptr;
};

bool Execute(sqlite3 *db, const char *sql)
{
    // Runs the statements of the string in turn and stops at the first failure; the message stays
    // on the connection for sqlite3_errmsg.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

class SqliteStore final : public Store
{
  public:
    ~SqliteStore() override
    {
        // SQLite refuses to close a connection that still has unfinalized statements; here they
        // live no longer than the call that made them.
        for (sqlite3 *db : pool.All())
            sqlite3_close(db);
    }

    // On failure *error is set and the connections already in the pool are closed by the
    // destructor. SQLite gives every ":memory:" connection a database of its own, so that path
    // needs connections to be 1.
    bool Open(const std::string &path, int connections, std::string *error)
    {
        for (int i = 0; i < connections; ++i)
        {
            sqlite3 *db = nullptr;
            // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never
            // use one at the same time; each call therefore works through a lease.
            if (sqlite3_open_v2(path.c_str(), &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK)
            {
                *error = "cannot open the SQLite database " + path + ": " +
                         (db ? sqlite3_errmsg(db) : "no memory");
                // A failed open usually still hands back a handle, which holds the message and
                // must be closed; closing null does nothing.
                sqlite3_close(db);
                return false;
            }
            sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
            // The schema once, by the first connection; the others need only the per-connection settings.
            const bool settings = Execute(db, "PRAGMA journal_mode=WAL") &&
                                  Execute(db, "PRAGMA synchronous=FULL") &&
                                  Execute(db, "PRAGMA foreign_keys=ON");
            if (!settings || (i == 0 && !Execute(db, SCHEMA)))
            {
                *error = "cannot set up the SQLite database " + path + ": " + sqlite3_errmsg(db);
                // Closed only after the message was copied, since the text belongs to the
                // connection. This one is not in the pool yet, so the destructor would miss it.
                sqlite3_close(db);
                return false;
            }
            pool.Add(db);
        }
        return true;
    }

    StoreOutcome AddTicket(const TicketRecord &ticket) override
    {
        Lease db(pool);
        // started_ms is left out and so stays NULL, the mark NoteStart looks for.
        Statement insert(db.get(), "INSERT INTO tickets (ticket, seed, issued_ms) VALUES (?, ?, ?)");
        insert.Bind(1, ticket.ticket);
        insert.Bind(2, (int64_t)ticket.seed);
        insert.Bind(3, ticket.issuedMs);
        return insert.Step() == SQLITE_DONE ? StoreOutcome::Done : StoreOutcome::Unavailable;
    }

    StoreOutcome NoteStart(const std::string &ticket, int64_t startedMs, int64_t latestMs) override
    {
        Lease db(pool);
        // The checks sit inside the UPDATE, so of two notices for one ticket only the first finds
        // NULL and its time stands. The last condition compares two bound numbers: a start at 5000
        // with a latest of 4000 changes no row.
        Statement update(db.get(),
                         "UPDATE tickets SET started_ms = ? WHERE ticket = ? AND started_ms IS NULL "
                         "AND ? <= ?");
        update.Bind(1, startedMs);
        update.Bind(2, ticket);
        update.Bind(3, startedMs);
        update.Bind(4, latestMs);
        if (update.Step() != SQLITE_DONE)
            return StoreOutcome::Unavailable;
        if (sqlite3_changes(db.get()) == 1)
            return StoreOutcome::Done;
        // Why not: no such ticket, a start already noted, or too late.
        Statement find(db.get(), "SELECT started_ms IS NOT NULL FROM tickets WHERE ticket = ?");
        find.Bind(1, ticket);
        const int step = find.Step();
        if (step == SQLITE_DONE)
            return StoreOutcome::NotFound;
        if (step != SQLITE_ROW)
            return StoreOutcome::Unavailable;
        // The ticket exists, so either a start was noted before or the time limit ruled the update
        // out.
        return find.Int(0) ? StoreOutcome::AlreadyUsed : StoreOutcome::TooLate;
    }

    StoreOutcome FindTicket(const std::string &ticket, TicketRecord *found) override
    {
        Lease db(pool);
        Statement find(db.get(), "SELECT seed, issued_ms, started_ms FROM tickets WHERE ticket = ?");
        find.Bind(1, ticket);
        const int step = find.Step();
        // A stored game deletes its ticket, so a missing row is looked up among the games before
        // it is called unknown.
        if (step == SQLITE_DONE)
            return UsedOrUnknown(db.get(), ticket);
        if (step != SQLITE_ROW)
            return StoreOutcome::Unavailable;
        found->ticket = ticket;
        found->seed = (uint32_t)find.Int(0);
        found->issuedMs = find.Int(1);
        // Clears what the caller's record held. A NULL column would read as 0, a start in 1970,
        // hence the test before reading.
        found->startedMs.reset();
        if (!find.IsNull(2))
            found->startedMs = find.Int(2);
        return StoreOutcome::Done;
    }

    StoredGame AddGame(const GameRecord &game, const std::vector<unsigned char> &replay) override
    {
        Lease db(pool);
        StoredGame stored;
        // Takes the write lock at once, so the ticket's check and the inserts see no other writer
        // between them.
        if (!Execute(db.get(), "BEGIN IMMEDIATE"))
            return stored;
        stored = InsertGame(db.get(), game, replay);
        // The rollback also brings back the ticket if it was deleted but the game could not be
        // stored, so the client can send the game again.
        if (stored.outcome != StoreOutcome::Done)
        {
            Execute(db.get(), "ROLLBACK");
            if (stored.outcome == StoreOutcome::AlreadyUsed)
                stored.id = GameOfTicket(db.get(), game.ticket);
            return stored;
        }
        // A failed COMMIT can leave the transaction open, and the next user of this connection
        // could then not begin one. The fresh StoredGame drops the id of a game that was not kept.
        if (!Execute(db.get(), "COMMIT"))
        {
            Execute(db.get(), "ROLLBACK");
            return StoredGame{};
        }
        // Ranked after the commit, so the write lock is not held while counting; games others
        // commit in the meantime count too.
        stored.rank = RankOf(db.get(), game.score);
        return stored;
    }

    StoreOutcome TopGames(int limit, std::vector<GameRecord> *games) override
    {
        Lease db(pool);
        // Equal scores are listed by id, the earlier stored game first.
        Statement top(db.get(), "SELECT id, name, score, frames, played_ms FROM games "
                                "ORDER BY score DESC, id LIMIT ?");
        top.Bind(1, (int64_t)limit);
        games->clear();
        int step;
        while ((step = top.Step()) == SQLITE_ROW)
        {
            GameRecord game;
            game.id = top.Int(0);
            game.name = top.Text(1);
            game.score = top.Real(2);
            game.frames = (int32_t)top.Int(3);
            game.playedMs = top.Int(4);
            games->push_back(std::move(game));
        }
        // After a failure partway, *games holds the rows read so far.
        return step == SQLITE_DONE ? StoreOutcome::Done : StoreOutcome::Unavailable;
    }

    StoreOutcome GameReplay(int64_t id, std::vector<unsigned char> *replay) override
    {
        Lease db(pool);
        Statement find(db.get(), "SELECT replay FROM games WHERE id = ?");
        find.Bind(1, id);
        const int step = find.Step();
        if (step == SQLITE_DONE)
            return StoreOutcome::NotFound;
        if (step != SQLITE_ROW)
            return StoreOutcome::Unavailable;
        *replay = find.Blob(0);
        return StoreOutcome::Done;
    }

    void ForgetTickets(int64_t beforeMs) override
    {
        Lease db(pool);
        // Tickets issued exactly at beforeMs stay. Games keep their own copy of the ticket, so
        // used ones are still recognized.
        Statement forget(db.get(), "DELETE FROM tickets WHERE issued_ms < ?");
        forget.Bind(1, beforeMs);
        forget.Step();
    }

  private:
    using Lease = ConnectionPool<sqlite3>::Lease;

    // Inside the open transaction: the ticket consumed, then the game stored.
    static StoredGame InsertGame(sqlite3 *db, const GameRecord &game,
                                 const std::vector<unsigned char> &replay)
    {
        StoredGame stored;
        Statement consume(db, "DELETE FROM tickets WHERE ticket = ?");
        consume.Bind(1, game.ticket);
        if (consume.Step() != SQLITE_DONE)
            return stored;
        // The delete is both the test and the taking: one changed row means the ticket was there
        // and is now spent.
        if (sqlite3_changes(db) != 1)
        {
            stored.outcome =
                GameOfTicket(db, game.ticket) ? StoreOutcome::AlreadyUsed : StoreOutcome::NotFound;
            return stored;
        }
        Statement insert(db, "INSERT INTO games (ticket, name, score, frames, played_ms, replay) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        insert.Bind(1, game.ticket);
        insert.Bind(2, game.name);
        insert.Bind(3, game.score);
        insert.Bind(4, (int64_t)game.frames);
        insert.Bind(5, game.playedMs);
        insert.BindBlob(6, replay);
        const int step = insert.Step();
        // With the ticket just consumed, a constraint failure is read as games.ticket being taken
        // already; the next test then returns.
        if (step == SQLITE_CONSTRAINT)
            stored.outcome = StoreOutcome::AlreadyUsed;
        if (step != SQLITE_DONE)
            return stored;
        const int64_t id = sqlite3_last_insert_rowid(db); // before the band's row, which has a rowid too
        // The first game of a band inserts a count of 1, later ones add 1 to it. It must share the
        // game's transaction, or RankOf's sums would drift from the games table.
        Statement band(db, "INSERT INTO score_bands (band, shard, games) VALUES (?, 0, 1) "
                           "ON CONFLICT (band, shard) DO UPDATE SET games = score_bands.games + 1");
        band.Bind(1, ScoreBand(game.score));
        if (band.Step() != SQLITE_DONE)
            return stored;
        // Set last, so every earlier return makes AddGame roll back.
        stored.outcome = StoreOutcome::Done;
        stored.id = id;
        return stored;
    }

    static int64_t GameOfTicket(sqlite3 *db, const std::string &ticket)
    {
        // AUTOINCREMENT ids start at 1, which leaves 0 free to mean no game.
        Statement find(db, "SELECT id FROM games WHERE ticket = ?");
        find.Bind(1, ticket);
        return find.Step() == SQLITE_ROW ? find.Int(0) : 0;
    }

    static StoreOutcome UsedOrUnknown(sqlite3 *db, const std::string &ticket)
    {
        return GameOfTicket(db, ticket) ? StoreOutcome::AlreadyUsed : StoreOutcome::NotFound;
    }

    // 1 + the games with a better score: the whole bands above, then a count within the game's own band.
    static int64_t RankOf(sqlite3 *db, double score)
    {
        // For a score of 12.5 the band is 12: the counts of bands 13 and up are summed, then the
        // games above 12.5 and below 13 are counted. Equal scores share a rank, and the game does
        // not count itself. A failed read gives 0, which is no real rank.
        Statement rank(db, "SELECT 1 + (SELECT COALESCE(SUM(games), 0) FROM score_bands WHERE band > ?1) "
                           "+ (SELECT COUNT(*) FROM games WHERE score > ?2 AND score < ?1 + 1)");
        rank.Bind(1, ScoreBand(score));
        rank.Bind(2, score);
        return rank.Step() == SQLITE_ROW ? rank.Int(0) : 0;
    }

    ConnectionPool<sqlite3> pool;
};

} // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string &path, int connections, std::string *error)
{
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, connections, error))
        return nullptr;
    return store;
}

// Shared by the stored bands and the rank query, which must cut scores alike: 12.9 falls in band
// 12, as the schema's CAST also has it for scores from 0 up.
int64_t ScoreBand(double score)
{
    return (int64_t)std::floor(score);
}

std::unique_ptr<Store> OpenStore(const std::string &where, int connections, std::string *error)
{
    // rfind from position 0 matches only at the start, so it tests a prefix; any other text is
    // taken as a SQLite path.
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(where, connections, error);
    return OpenSqliteStore(where, connections, error);
}
