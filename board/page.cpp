// page.cpp: the board as a small HTML page, readable on a phone. No script at all, and every name escaped;
// the Content-Security-Policy header forbids any script the page might be made to carry.

#include "board.h"

#include "text.h"

namespace
{

// Builds the board's HTML in one string: the fixed head, a row for each of the best PAGE_GAMES
// games, then the closing tags. Rows keep the order the store returns, and ranks are worked out
// here from neighbouring scores. When the store fails, the answer is a 503 refusal in JSON instead
// of a page.
constexpr int PAGE_GAMES = 100;

const char *const PAGE_HEAD = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Korvandel vIvazod: the board</title>
<style>
body { font-family: sans-serif; margin: 0 auto; max-width: 40em; padding: 0.5em; background: #00f000; color: #505050; }
h1 { font-size: 1.4em; }
table { border-collapse: collapse; width: 100%; background: #f4fff4; }
th, td { padding: 0.4em; text-align: left; border-bottom: 1px solid #b0d8b0; overflow-wrap: anywhere; }
td.n { text-align: right; white-space: nowrap; }
</style>
</head>
<body>
<h1>Korvandel vIvazod: the board</h1>
<p>Every game here was replayed by the board itself, played at real speed.</p>
<table>
<tr><th>#</th><th>Name</th><th>Score</th><th>Date (UTC)</th><th></th></tr>
)html";

} // namespace

ApiResponse Board::Page()
{
    std::vector<GameRecord> games;
    if (store.TopGames(PAGE_GAMES, &games) != StoreOutcome::Done)
        return Refuse(503, "the board's database cannot be reached just now; try again");
    std::string html = PAGE_HEAD;
    size_t rank = 0;
    for (size_t i = 0; i < games.size(); ++i)
    {
        const GameRecord &game = games[i];
        const std::string id = std::to_string(game.id);
        // Tied games keep the rank of the first of them and the next score skips ahead: 900, 900,
        // 850 rank 1, 1, 3. This relies on the games arriving sorted by score.
        if (i == 0 || game.score != games[i - 1].score)
            rank = i + 1;
        // The cast drops the fraction while ranks compare the exact score, so 1234.9 and 1234.2
        // both show 1234 under different ranks.
        html += "<tr><td class=\"n\">" + std::to_string(rank) + "</td><td>" + HtmlText(game.name) +
                "</td><td class=\"n\">" + std::to_string((int64_t)game.score) + "</td><td>" +
                HtmlText(UtcDate(game.playedMs).substr(0, 10)) + "</td><td><a href=\"/api/games/" + id +
                "/replay\">replay</a></td></tr>\n";
    }
    if (games.empty())
        html += "<tr><td colspan=\"5\">No games yet.</td></tr>\n";
    html += "</table>\n</body>\n</html>\n";
    ApiResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.body = std::move(html);
    // Without the style-src part, default-src 'none' would also block the inline style block in
    // PAGE_HEAD.
    response.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}
