// board_test.cpp: the board's request handling over a real SQLite file, on a clock the test moves, so real
// time (a slowed game, one sent too soon, an old ticket) is checked without waiting for it.

#include "board.h"
#include "replay_maker.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

constexpr int64_t START_MS = 1800000000000; // an afternoon in 2027

class BoardTest : public InScratchFolder
{
  protected:
    void SetUp() override
    {
        InScratchFolder::SetUp();
        std::string error;
        store = OpenSqliteStore("board.sqlite", 2, &error);
        ASSERT_TRUE(store) << error;
        settings.slackMs = 3000;
        // Unlimited here; the burst test sets the board's own rates.
        settings.ticketsPerMinute = 0;
        settings.gamesPerMinute = 0;
        board = std::make_unique<Board>(*store, settings, [this] { return now; });
    }

    ApiResponse Call(const std::string &method, const std::string &path, const std::string &body = "",
                     std::multimap<std::string, std::string> query = {},
                     const std::string &address = "10.0.0.1")
    {
        ApiRequest request;
        request.method = method;
        request.path = path;
        request.body = body;
        request.bodySize = body.size();
        request.query = std::move(query);
        request.address = address;
        return board->Handle(request);
    }

    struct Ticket
    {
        std::string ticket;
        uint32_t seed;
    };
    Ticket NewTicket(const std::string &address = "10.0.0.1")
    {
        const ApiResponse response = Call("POST", "/api/tickets", "", {}, address);
        EXPECT_EQ(response.status, 201) << response.body;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(response.body, match,
                                      std::regex("\"ticket\":\"([A-Za-z0-9_-]+)\",\"seed\":([0-9]+)")));
        return {match[1], (uint32_t)std::stoul(match[2])};
    }

    // The game's own length of real time after its start.
    void PlayFor(const MadeReplay &replay)
    {
        now += (int64_t)replay.frames * 1000 / 240;
    }

    ApiResponse Submit(const MadeReplay &replay, const std::string &name = "Ann")
    {
        return Call("POST", "/api/games", replay.bytes, {{"name", name}});
    }

    // A ticket, its start, the game played in real time.
    MadeReplay PlayedGame(float claimExtra = 0)
    {
        const Ticket ticket = NewTicket();
        EXPECT_EQ(Call("POST", "/api/tickets/" + ticket.ticket + "/start").status, 200);
        const MadeReplay replay = MakeReplay(ticket.seed, ticket.ticket, claimExtra);
        PlayFor(replay);
        return replay;
    }

    int64_t now = START_MS;
    BoardSettings settings;
    std::unique_ptr<Store> store;
    std::unique_ptr<Board> board;
};

TEST_F(BoardTest, AGamePlayedInRealTimeIsRankedAndListed)
{
    const MadeReplay replay = PlayedGame();
    const ApiResponse accepted = Submit(replay, "Ann");
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    EXPECT_NE(accepted.body.find("\"rank\":1"), std::string::npos) << accepted.body;

    const ApiResponse top = Call("GET", "/api/board", "", {{"limit", "5"}});
    ASSERT_EQ(top.status, 200);
    EXPECT_NE(top.body.find("\"name\":\"Ann\""), std::string::npos) << top.body;
    EXPECT_NE(top.body.find("\"score\":" + std::to_string((int64_t)replay.score)), std::string::npos)
        << top.body;

    const ApiResponse stored = Call("GET", "/api/games/1/replay");
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, replay.bytes);
}

// Each refusal, with its status and the words of its reason.
TEST_F(BoardTest, RefusesWhatWasNotPlayedAsClaimed)
{
    // A forged score.
    {
        const ApiResponse refused = Submit(PlayedGame(100));
        EXPECT_EQ(refused.status, 422) << refused.body;
        EXPECT_NE(refused.body.find("does not reach the score"), std::string::npos) << refused.body;
    }
    // A ticket used twice: the second game is refused, the first stays.
    {
        const MadeReplay replay = PlayedGame();
        ASSERT_EQ(Submit(replay).status, 201);
        const ApiResponse again = Submit(replay);
        EXPECT_EQ(again.status, 409) << again.body;
    }
    // A ticket the board never issued.
    {
        const ApiResponse refused = Submit(MakeReplay(7, "madeUpTicket"));
        EXPECT_EQ(refused.status, 404) << refused.body;
    }
    // A seed other than the ticket's.
    {
        const Ticket ticket = NewTicket();
        Call("POST", "/api/tickets/" + ticket.ticket + "/start");
        const MadeReplay replay = MakeReplay(ticket.seed + 1, ticket.ticket);
        PlayFor(replay);
        const ApiResponse refused = Submit(replay);
        EXPECT_EQ(refused.status, 422) << refused.body;
        EXPECT_NE(refused.body.find("seed"), std::string::npos) << refused.body;
    }
    // Not a replay at all.
    {
        const ApiResponse refused = Call("POST", "/api/games", "GIF89a", {{"name", "Ann"}});
        EXPECT_EQ(refused.status, 400) << refused.body;
    }
    // Only the forged game's refusal and the reused one left the first accepted game alone.
    const ApiResponse top = Call("GET", "/api/board", "", {{"limit", "10"}});
    EXPECT_NE(top.body.find("\"rank\":1"), std::string::npos);
    EXPECT_EQ(top.body.find("\"rank\":2"), std::string::npos) << top.body;
}

TEST_F(BoardTest, RefusesAGameNotPlayedAtRealSpeed)
{
    // Slowed: real time ran past the game's frames / 240 and the slack.
    {
        const MadeReplay replay = PlayedGame();
        now += settings.slackMs + 1;
        const ApiResponse refused = Submit(replay);
        EXPECT_EQ(refused.status, 403) << refused.body;
        EXPECT_NE(refused.body.find("longer than real time"), std::string::npos) << refused.body;
    }
    // Within the slack: accepted.
    {
        const MadeReplay replay = PlayedGame();
        now += settings.slackMs - 1;
        EXPECT_EQ(Submit(replay).status, 201);
    }
    // Sent sooner than it could have been played (with a slack this small against the game's length).
    {
        settings.slackMs = 500;
        board = std::make_unique<Board>(*store, settings, [this] { return now; });
        const Ticket ticket = NewTicket();
        Call("POST", "/api/tickets/" + ticket.ticket + "/start");
        const MadeReplay replay = MakeReplay(ticket.seed, ticket.ticket);
        const ApiResponse refused = Submit(replay);
        EXPECT_EQ(refused.status, 403) << refused.body;
        EXPECT_NE(refused.body.find("sooner"), std::string::npos) << refused.body;
    }
}

TEST_F(BoardTest, CountsFromTheTicketWhenNoStartNoticeCame)
{
    // Waiting on the title screen without telling the board counts as play time.
    const Ticket ticket = NewTicket();
    const MadeReplay replay = MakeReplay(ticket.seed, ticket.ticket);
    now += 60000;
    PlayFor(replay);
    EXPECT_EQ(Submit(replay).status, 403);
    // With the notice, the wait before the click does not count.
    const Ticket noticed = NewTicket();
    now += 60000;
    ASSERT_EQ(Call("POST", "/api/tickets/" + noticed.ticket + "/start").status, 200);
    EXPECT_EQ(Call("POST", "/api/tickets/" + noticed.ticket + "/start").status, 409)
        << "only the first notice counts";
    const MadeReplay played = MakeReplay(noticed.seed, noticed.ticket);
    PlayFor(played);
    EXPECT_EQ(Submit(played).status, 201);
}

TEST_F(BoardTest, RefusesATicketOlderThanItsGameCouldBe)
{
    const Ticket ticket = NewTicket();
    now += settings.startWindowMs + 1;
    EXPECT_EQ(Call("POST", "/api/tickets/" + ticket.ticket + "/start").status, 410);
    const MadeReplay replay = MakeReplay(ticket.seed, ticket.ticket);
    PlayFor(replay);
    now += settings.slackMs;
    EXPECT_EQ(Submit(replay).status, 410);
}

TEST_F(BoardTest, RefusesABodyOverOneMebibyteBeforeLookingAtIt)
{
    ApiRequest request;
    request.method = "POST";
    request.path = "/api/games";
    request.query = {{"name", "Ann"}};
    request.bodySize = (1u << 20) + 1; // announced; the server did not read it
    request.address = "10.0.0.1";
    EXPECT_EQ(board->Handle(request).status, 413);
    const ApiResponse whole = Call("POST", "/api/games", std::string((1u << 20) + 1, 'x'), {{"name", "Ann"}});
    EXPECT_EQ(whole.status, 413);
}

TEST_F(BoardTest, NamesAreCheckedComposedAndStoredAsGiven)
{
    struct Case
    {
        const char *given;
        bool accepted;
        const char *stored; // NFC, as shown
    };
    const Case cases[] = {
        {"Ann", true, "Ann"},
        {"Zoë", true, "Zoë"},
        {"Zoe\xCC\x88", true, "Zo\xC3\xAB"}, // e + combining diaeresis composes to ë
        {"<script>x()</script>", true, "<script>x()</script>"},
        {"'); DROP TABLE games;--", true, "'); DROP TABLE games;--"},
        {"I \xE2\x9D\xA4\xEF\xB8\x8F it", true,
         "I \xE2\x9D\xA4\xEF\xB8\x8F it"}, // ❤️ with its emoji selector
        {"二十四文字までの名前", true, "二十四文字までの名前"},
        {"abcdefghijklmnopqrstuvwx", true, "abcdefghijklmnopqrstuvwx"}, // 24
        {"", false, nullptr},
        {"abcdefghijklmnopqrstuvwxy", false, nullptr}, // 25
        {"Ann\nBob", false, nullptr},
        {"Ann\x01", false, nullptr},
        {"A\xE2\x80\x8B"
         "nn",
         false, nullptr},                    // zero-width space
        {"\xE2\x80\xAEnnA", false, nullptr}, // right-to-left override
        {"Ann\xE2\x80\x8D", false, nullptr}, // zero-width joiner
        {"\xE3\x85\xA4", false, nullptr},    // Hangul filler, blank
        {" Ann", false, nullptr},
        {"Ann ", false, nullptr},
        {"   ", false, nullptr},
        {"A\xC2\xA0nn", false, nullptr},      // no-break space
        {"\xEE\x80\x80", false, nullptr},     // private use
        {"\xC3\x28", false, nullptr},         // invalid UTF-8
        {"\xED\xA0\x80", false, nullptr},     // an encoded surrogate
        {"\xF4\x90\x80\x80", false, nullptr}, // past U+10FFFF
    };
    for (const Case &c : cases)
    {
        const MadeReplay replay = PlayedGame();
        const ApiResponse response = Submit(replay, c.given);
        EXPECT_EQ(response.status, c.accepted ? 201 : 400) << "name \"" << c.given << "\": " << response.body;
    }
    // A NUL inside the name, as a query can carry it.
    EXPECT_EQ(Submit(PlayedGame(), std::string("Ann\0Bob", 7)).status, 400);

    std::vector<GameRecord> games;
    ASSERT_EQ(store->TopGames(100, &games), StoreOutcome::Done);
    std::vector<std::string> names;
    for (const GameRecord &game : games)
        names.push_back(game.name);
    for (const Case &c : cases)
    {
        if (c.accepted)
        {
            EXPECT_NE(std::find(names.begin(), names.end(), c.stored), names.end()) << c.stored;
        }
    }

    // The page shows names as text: nothing in a name becomes markup.
    const ApiResponse page = Call("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(Call("GET", "/api/board", "", {{"limit", "100"}}).body.find("<script>"), std::string::npos);
}

TEST_F(BoardTest, ABurstFromOneAddressIsCutToItsRate)
{
    settings = BoardSettings{};
    board = std::make_unique<Board>(*store, settings, [this] { return now; });
    int issued = 0;
    int refused = 0;
    for (int i = 0; i < 50; ++i)
    {
        const int status = Call("POST", "/api/tickets", "", {}, "10.0.0.9").status;
        issued += status == 201;
        refused += status == 429;
    }
    EXPECT_EQ(issued, (int)settings.ticketBurst);
    EXPECT_EQ(refused, 50 - issued);
    EXPECT_EQ(Call("POST", "/api/tickets", "", {}, "10.0.0.10").status, 201)
        << "another address is not held up";
    now += 60000;
    EXPECT_EQ(Call("POST", "/api/tickets", "", {}, "10.0.0.9").status, 201)
        << "a minute later it may ask again";

    // An IPv6 machine may take any address of its /64: the network is counted, not each address.
    int fromOneNetwork = 0;
    for (int i = 0; i < 20; ++i)
        fromOneNetwork +=
            Call("POST", "/api/tickets", "", {}, "2001:db8:1:2::" + std::to_string(i + 1)).status == 201;
    EXPECT_EQ(fromOneNetwork, (int)settings.ticketBurst);
    EXPECT_EQ(Call("POST", "/api/tickets", "", {}, "2001:db8:1:3::1").status, 201)
        << "the next /64 is another";

    int gamesRefused = 0;
    for (int i = 0; i < 20; ++i)
        gamesRefused += Call("POST", "/api/games", "x", {{"name", "Ann"}}, "10.0.0.11").status == 429;
    EXPECT_EQ(gamesRefused, 20 - (int)settings.gameBurst);
}

TEST_F(BoardTest, TheBoardIsBestFirstAndTheLimitIsChecked)
{
    // Games of several scores, some tied; each answer's rank is its place on the board.
    std::map<int64_t, int64_t> rankOfId;
    for (int i = 0; i < 8; ++i)
    {
        const ApiResponse accepted = Submit(PlayedGame(), "player" + std::to_string(i));
        ASSERT_EQ(accepted.status, 201) << accepted.body;
        std::smatch match;
        ASSERT_TRUE(
            std::regex_search(accepted.body, match, std::regex("\"id\":([0-9]+).*\"rank\":([0-9]+)")));
        rankOfId[std::stoll(match[1])] = std::stoll(match[2]);
    }
    std::vector<GameRecord> games;
    ASSERT_EQ(store->TopGames(100, &games), StoreOutcome::Done);
    ASSERT_EQ(games.size(), 8u);
    for (size_t i = 1; i < games.size(); ++i)
    {
        const bool ordered = games[i - 1].score > games[i].score ||
                             (games[i - 1].score == games[i].score && games[i - 1].id < games[i].id);
        EXPECT_TRUE(ordered) << "place " << i << ": better score first, a tie to the earlier game";
    }
    // A rank is 1 + the games with a better score, so tied games share one; the last game's answer was its
    // rank now, as no game came after it.
    const auto rankNow = [&](double score)
    {
        return 1 + std::count_if(games.begin(), games.end(),
                                 [&](const GameRecord &g) { return g.score > score; });
    };
    const int64_t lastId = rankOfId.rbegin()->first;
    const ApiResponse listed = Call("GET", "/api/board", "", {{"limit", "100"}});
    for (const GameRecord &game : games)
    {
        if (game.id == lastId)
        {
            EXPECT_EQ(rankOfId[lastId], rankNow(game.score));
        }
        const std::string entry =
            "{\"rank\":" + std::to_string(rankNow(game.score)) + ",\"name\":\"" + game.name + "\"";
        EXPECT_NE(listed.body.find(entry), std::string::npos) << entry << " in " << listed.body;
    }
    const ApiResponse one = Call("GET", "/api/board", "", {{"limit", "1"}});
    EXPECT_NE(one.body.find("\"id\":" + std::to_string(games[0].id) + ","), std::string::npos) << one.body;
    EXPECT_EQ(one.body.find("\"rank\":2"), std::string::npos) << one.body;
    for (const char *limit : {"0", "-1", "abc", "1001", "99999999999999999999", ""})
        EXPECT_EQ(Call("GET", "/api/board", "", {{"limit", limit}}).status, 400) << limit;
    EXPECT_EQ(Call("GET", "/api/games/99/replay").status, 404);
    EXPECT_EQ(Call("GET", "/api/games/x/replay").status, 404);
    EXPECT_EQ(Call("GET", "/api/tickets").status, 405);
    EXPECT_EQ(Call("GET", "/nowhere").status, 404);
    // A page from another origin may call the API: a preflight, and the answers allow it.
    const ApiResponse preflight = Call("OPTIONS", "/api/games");
    EXPECT_EQ(preflight.status, 204);
    const auto allows = [](const ApiResponse &response)
    {
        for (const auto &[name, value] : response.headers)
        {
            if (name == "Access-Control-Allow-Origin" && value == "*")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(allows(preflight));
    EXPECT_TRUE(allows(Call("GET", "/api/board")));
}

// Ranks and ids from the store itself, with scores chosen across and within whole-point bands.
TEST_F(BoardTest, ARankCountsTheBetterScoresAcrossAndWithinBands)
{
    const double scores[] = {10.5, 10.25, 10.5, 3, 11, 0, 0, 10.75, 9.99};
    std::vector<double> stored;
    for (size_t i = 0; i < std::size(scores); ++i)
    {
        const std::string ticket = "rankTicket" + std::to_string(i);
        ASSERT_EQ(store->AddTicket(TicketRecord{ticket, 1, now, std::nullopt}), StoreOutcome::Done);
        GameRecord game;
        game.ticket = ticket;
        game.name = "p" + std::to_string(i);
        game.score = scores[i];
        const std::vector<unsigned char> replay = {(unsigned char)i, 2, 3};
        const StoredGame added = store->AddGame(game, replay);
        ASSERT_EQ(added.outcome, StoreOutcome::Done);
        std::vector<unsigned char> found;
        ASSERT_EQ(store->GameReplay(added.id, &found), StoreOutcome::Done) << "the answer's id is the game's";
        EXPECT_EQ(found, replay) << "the answer's id is the game's";
        stored.push_back(scores[i]);
        const int64_t better =
            std::count_if(stored.begin(), stored.end(), [&](double s) { return s > scores[i]; });
        EXPECT_EQ(added.rank, 1 + better) << "score " << scores[i];
    }
}

} // namespace
