// board_request_fuzz.cpp: the world board's request handling (board/) with anything at all in the request
// line, the query and the body, over a real SQLite database in memory, on a clock of the target's own.
//
// The first byte picks what the input becomes. Most picks send the rest as one request to a route (its
// path part, the name or limit, and the body split at 0xFF bytes). One pick turns the rest into the cursor
// of a whole game played by the game's own rules under a ticket the board just issued, recorded as the game
// records its own, and checks the board's promises on it: taken (201) at real speed with its replay stored
// byte for byte, refused (409) a second time. Every answer must be a known status with a one-line reason.

#include "board.h"
#include "replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

int64_t fuzzNow = 1800000000000;

Board &FuzzBoard()
{
    static std::unique_ptr<Store> store = []
    {
        std::string error;
        std::unique_ptr<Store> opened = OpenSqliteStore(":memory:", 1, &error);
        if (!opened)
        {
            std::fprintf(stderr, "board fuzz: %s\n", error.c_str());
            std::abort();
        }
        return opened;
    }();
    // No rates: the games the target plays are checked for 201 and 409, not held back.
    static const BoardSettings settings = []
    {
        BoardSettings unlimited;
        unlimited.ticketsPerMinute = 0;
        unlimited.gamesPerMinute = 0;
        return unlimited;
    }();
    static Board board(*store, settings, [] { return fuzzNow; });
    return board;
}

void Fail(const char *what, const ApiResponse &response)
{
    std::fprintf(stderr, "board fuzz: %s: %d %s\n", what, response.status, response.body.c_str());
    std::abort();
}

void CheckAnswer(const ApiResponse &response)
{
    static const int KNOWN[] = {200, 201, 204, 400, 403, 404, 405, 409, 410, 413, 422, 429, 503};
    bool known = false;
    for (int status : KNOWN)
        known = known || response.status == status;
    if (!known)
        Fail("an unknown status", response);
    if (response.status >= 400)
    {
        const std::string &body = response.body;
        if (body.rfind("{\"error\":\"", 0) != 0 || body.find('\n') != body.size() - 1)
            Fail("a refusal without its one-line reason", response);
    }
}

ApiResponse Send(const std::string &method, const std::string &path, const std::string &body,
                 std::multimap<std::string, std::string> query)
{
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.bodySize = body.size();
    request.query = std::move(query);
    request.address = "127.0.0.1";
    ApiResponse response = FuzzBoard().Handle(request);
    CheckAnswer(response);
    return response;
}

std::vector<std::string> Fields(const uint8_t *data, size_t size)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xFF && fields.size() < 3)
            fields.emplace_back();
        else
            fields.back() += (char)data[i];
    }
    fields.resize(3);
    return fields;
}

std::string Between(const std::string &text, const char *before, const char *after)
{
    const size_t start = text.find(before);
    if (start == std::string::npos)
        return "";
    const size_t from = start + std::strlen(before);
    return text.substr(from, text.find(after, from) - from);
}

// A whole game whose cursor the input steers (two bytes a frame), then still until it is hit.
void PlayAndSubmit(const uint8_t *data, size_t size)
{
    const ApiResponse issued = Send("POST", "/api/tickets", "", {});
    if (issued.status != 201)
        Fail("no ticket", issued);
    const std::string ticket = Between(issued.body, "\"ticket\":\"", "\"");
    const uint32_t seed = (uint32_t)std::strtoul(Between(issued.body, "\"seed\":", ",").c_str(), nullptr, 10);

    static ReplayRecorder recorder; // a mebibyte, kept between inputs
    ReplayInfo start = {};
    start.seed = seed;
    start.startSlot = -1;
    GameState state;
    StartReplayedGame(&state, &start);
    BeginReplay(&recorder, seed, BuildReplayGenerator(), start.startSlot, ticket.c_str());
    int32_t frames = 0;
    bool ended = false;
    while (!ended && frames < REPLAY_MAX_FRAMES)
    {
        const size_t at = (size_t)frames * 2;
        PlayerInput input = {{400.0f, 400.0f}, false};
        if (at + 1 < size)
            input.mouse = {(float)data[at] * 3.2f, (float)data[at + 1] * 3.2f};
        RecordReplayFrame(&recorder, input);
        ended = UpdateGame(&state, input);
        frames += 1;
    }
    if (!FinishReplay(&recorder, frames, state.score))
        return;
    const std::string replay((const char *)recorder.bytes, recorder.size);
    fuzzNow += (int64_t)frames * 1000 / 240;
    const ApiResponse taken = Send("POST", "/api/games", replay, {{"name", "fuzz"}});
    if (taken.status != 201)
        Fail("a game played at real speed was not taken", taken);
    const std::string id = Between(taken.body, "\"id\":", ",");
    if (Send("GET", "/api/games/" + id + "/replay", "", {}).body != replay)
        Fail("the stored replay differs", taken);
    const ApiResponse again = Send("POST", "/api/games", replay, {{"name", "fuzz"}});
    if (again.status != 409)
        Fail("a ticket was taken twice", again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzNow += 1000;
    const std::vector<std::string> fields = Fields(data + 1, size - 1);
    const std::string &part = fields[0];
    switch (data[0] % 8)
    {
    case 0:
        Send("POST", "/api/tickets", fields[2], {});
        break;
    case 1:
        Send("POST", "/api/tickets/" + part + "/start", fields[2], {});
        break;
    case 2:
        Send("POST", "/api/games", fields[2], {{"name", fields[1]}});
        break;
    case 3:
        Send("GET", "/api/board", "", {{"limit", fields[1]}});
        break;
    case 4:
        Send("GET", "/api/games/" + part + "/replay", "", {});
        break;
    case 5:
        Send(data[0] & 8 ? "GET" : (data[0] & 16 ? "OPTIONS" : "POST"), part, fields[2],
             {{fields[1], fields[2]}});
        break;
    case 6:
        PlayAndSubmit(data + 1, size - 1);
        break;
    default:
        Send("GET", "/", "", {});
        break;
    }
    return 0;
}
