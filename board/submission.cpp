// submission.cpp: a finished game sent to the board, checked from the cheapest test to the dearest, then
// stored. The replay is the receipt: its ticket, seed, frames and score are believed only once the board's
// own run of src/'s rules over its inputs agrees.

#include "board.h"

#include "names.h"
#include "replay.h"
#include "text.h"
#include "tickets.h"

#include <cstdio>
#include <mutex>

namespace
{

// The rules draw from the one random generator of the process (as the game does), so two checks at once
// would draw each other's numbers: they take turns. A server checks on one core; more cores are more
// server processes.
ReplayCheck CheckOneAtATime(const unsigned char *bytes, size_t size)
{
    static std::mutex rules;
    std::lock_guard<std::mutex> turn(rules);
    return CheckReplay(bytes, size);
}

constexpr int64_t FRAMES_PER_SECOND = 240; // the game's fixed pace

std::string Seconds(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", (double)ms / 1000.0);
    return text;
}

} // namespace

ApiResponse Board::SubmitGame(const ApiRequest &request)
{
    const int64_t now = nowMs();
    if (!gameRate.Allow(request.address, now))
        return Refuse(429, "too many games from this address; wait a minute");
    if (request.bodySize > REPLAY_MAX_BYTES || request.body.size() > REPLAY_MAX_BYTES)
        return Refuse(413, "a replay is at most 1 MiB");

    std::string name;
    std::string why;
    const auto given = request.query.find("name");
    if (given == request.query.end())
        return Refuse(400, "the game needs a name (?name=...)");
    if (!CheckName(given->second, &name, &why))
        return Refuse(400, why);

    const unsigned char *bytes = (const unsigned char *)request.body.data();
    ReplayInfo info;
    const ReplayStatus readable = ReadReplayInfo(bytes, request.body.size(), &info);
    if (readable != REPLAY_OK)
        return Refuse(400, std::string("the body is not a replay the board can read: ") +
                               ReplayStatusText(readable));
    const std::string ticket = info.ticket;
    if (!LooksLikeTicket(ticket))
        return Refuse(400, "the replay carries no ticket from this board");

    TicketRecord issued;
    switch (store.FindTicket(ticket, &issued))
    {
    case StoreOutcome::Done:
        break;
    case StoreOutcome::NotFound:
        return Refuse(404, "the replay's ticket is not one this board issued (or it was forgotten)");
    case StoreOutcome::AlreadyUsed:
        return Refuse(409, "the replay's ticket was used by a game already on the board");
    default:
        return Refuse(503, "the board's database cannot be reached just now; try again");
    }
    if (info.seed != issued.seed)
        return Refuse(422, "the replay's seed is not the one its ticket gave");

    // Real time: from the start notice, or from the ticket's issue when none came, against frames / 240.
    const int64_t playedMs = (int64_t)info.frameCount * 1000 / FRAMES_PER_SECOND;
    if (now - issued.issuedMs > settings.startWindowMs + playedMs + settings.slackMs)
        return Refuse(410, "the replay's ticket is older than its game could be; ask for a new one");
    const int64_t elapsedMs = now - issued.startedMs.value_or(issued.issuedMs);
    if (elapsedMs > playedMs + settings.slackMs)
        return Refuse(403, "the game took longer than real time (" + Seconds(elapsedMs) + " for " +
                               Seconds(playedMs) +
                               " of play): a paused, slowed or hidden game is not ranked");
    if (elapsedMs < playedMs - settings.slackMs)
        return Refuse(403, "the game arrived sooner than it could have been played (" + Seconds(elapsedMs) +
                               " for " + Seconds(playedMs) + " of play)");

    const ReplayCheck check = CheckOneAtATime(bytes, request.body.size());
    if (check.status != REPLAY_OK)
        return Refuse(400, std::string("the replay cannot be replayed: ") + ReplayStatusText(check.status));
    if (!check.matches)
        return Refuse(422, "the replay does not reach the score it claims (the board's replay reaches " +
                               std::to_string((int64_t)check.score) + " in " +
                               std::to_string(check.framesPlayed) + " frames)");

    GameRecord game;
    game.ticket = ticket;
    game.name = name;
    game.score = check.info.score;
    game.frames = check.info.frameCount;
    game.playedMs = now;
    const StoredGame stored =
        store.AddGame(game, std::vector<unsigned char>(bytes, bytes + request.body.size()));
    switch (stored.outcome)
    {
    case StoreOutcome::Done:
        break;
    case StoreOutcome::AlreadyUsed:
        return Refuse(409, "the replay's ticket was used by a game already on the board (game " +
                               std::to_string(stored.id) + ")");
    case StoreOutcome::NotFound:
        return Refuse(404, "the replay's ticket is not one this board issued (or it was forgotten)");
    default:
        return Refuse(503,
                      "the board's database cannot be reached just now; the game was not stored; try again");
    }
    ApiResponse response;
    response.status = 201;
    response.body =
        "{\"id\":" + std::to_string(stored.id) + ",\"score\":" + std::to_string((int64_t)game.score) +
        ",\"rank\":" + std::to_string(stored.rank) +
        ",\"replay\":" + JsonString("/api/games/" + std::to_string(stored.id) + "/replay") + "}\n";
    response.headers.emplace_back("Location", "/api/games/" + std::to_string(stored.id) + "/replay");
    return response;
}
