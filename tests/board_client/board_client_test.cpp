// board_client_test.cpp: the board client against boards of the test's own in this process: what it asks
// for and sends, what it writes to the log for each answer, that none of the frame loop's calls waits on a
// board that hangs, and https:// against a certificate the system trusts or does not.

#include "board_client.h"
#include "board_client_settings.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The client's log, as the test reads it.
std::mutex logLock;
std::vector<std::string> logLines;

void TakeLogLine(const char *line)
{
    std::lock_guard<std::mutex> hold(logLock);
    logLines.emplace_back(line);
}

// True once a log line holds `text`; waits up to 20 s for it.
bool LogSays(const std::string &text)
{
    for (int i = 0; i < 2000; ++i)
    {
        {
            std::lock_guard<std::mutex> hold(logLock);
            for (const std::string &line : logLines)
                if (line.find(text) != std::string::npos)
                    return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string WholeLog()
{
    std::lock_guard<std::mutex> hold(logLock);
    std::string all;
    for (const std::string &line : logLines)
        all += line + "\n";
    return all;
}

// A board of the test's own: each route answers as the test sets it, and every request is noted.
struct FakeBoard
{
    std::unique_ptr<httplib::Server> server;
    int port = 0;
    std::thread thread;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> paths; // every request's path, in order
    std::string gameName;           // the name a game was sent under
    std::string gameBody;           // the replay sent
    int gameStatus = 201;           // what a game gets
    std::string gameAnswer = "{\"id\":7,\"score\":120,\"rank\":3,\"replay\":\"/api/games/7/replay\"}";
    bool hang = false;    // every request waits until this is cleared
    int gameFailures = 0; // games answered 503 before the game's own answer

    void Start(httplib::Server *made)
    {
        server.reset(made);
        const auto note = [this](const httplib::Request &request)
        {
            std::unique_lock<std::mutex> hold(lock);
            paths.push_back(request.path);
            changed.notify_all();
            changed.wait(hold, [this] { return !hang; });
        };
        server->Post(R"(/base/api/tickets)",
                     [this, note](const httplib::Request &request, httplib::Response &response)
                     {
                         note(request);
                         response.status = 201;
                         response.set_content("{\"ticket\":\"T" + std::to_string(paths.size()) +
                                                  "\",\"seed\":4000000000}",
                                              "application/json");
                     });
        server->Post(R"(/base/api/tickets/([A-Za-z0-9_-]+)/start)",
                     [note](const httplib::Request &request, httplib::Response &response)
                     {
                         note(request);
                         response.set_content("{\"started\":true}", "application/json");
                     });
        server->Post(R"(/base/api/games)",
                     [this, note](const httplib::Request &request, httplib::Response &response)
                     {
                         note(request);
                         std::lock_guard<std::mutex> hold(lock);
                         gameName = request.get_param_value("name");
                         gameBody = request.body;
                         if (gameFailures > 0)
                         {
                             --gameFailures;
                             response.status = 503;
                             response.set_content(
                                 "{\"error\":\"the board's database cannot be reached just now; try again\"}",
                                 "application/json");
                             return;
                         }
                         response.status = gameStatus;
                         response.set_content(gameAnswer, "application/json");
                     });
        // A connection the test's client leaves is let go soon, so the board stops soon after a test.
        server->set_keep_alive_timeout(1);
        server->set_read_timeout(1, 0);
        port = server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen_after_bind(); });
    }

    // Waits (up to 20 s) until `count` requests have come.
    bool WaitForRequests(size_t count)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(20), [&] { return paths.size() >= count; });
    }

    void Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        hang = false;
        changed.notify_all();
    }

    ~FakeBoard()
    {
        Release();
        if (server)
            server->stop();
        if (thread.joinable())
            thread.join();
    }
};

class BoardClient : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(logLock);
        logLines.clear();
    }

    void TearDown() override
    {
        StopBoardClient();
    }

    bool Start(const std::string &url, const char *name = "Åda & co", int shutdownWaitMs = 3000)
    {
        BoardClientSettings settings = {url.c_str(), name, TakeLogLine, shutdownWaitMs, 20};
        return StartBoardClientWith(&settings);
    }

    // The first ticket, once the board has given it.
    BoardTicket FirstTicket(FakeBoard *board)
    {
        EXPECT_TRUE(board->WaitForRequests(1));
        BoardTicket ticket = {};
        for (int i = 0; i < 2000 && !TakeBoardTicket(&ticket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ticket;
    }
};

const unsigned char REPLAY[] = {'K', 'V', 'R', 0, 1, 2, 3};

TEST_F(BoardClient, PlaysAGameOnATicketAndLogsWhatTheBoardAnswers)
{
    // (the board's answer to the game, the line the log must hold)
    struct Case
    {
        int status;
        const char *answer;
        const char *logged;
    };
    const Case cases[] = {
        {201, "{\"id\":7,\"score\":120,\"rank\":3,\"replay\":\"/api/games/7/replay\"}",
         "INFO: BOARD: the game of 120 points is ranked 3 on http://127.0.0.1:PORT/base as Åda & co"},
        {403,
         "{\"error\":\"the game took longer than real time (9.0 s for 2.0 s of play): a paused, slowed or "
         "hidden game is not ranked\"}",
         "WARNING: BOARD: this game is not ranked: the game took longer than real time (9.0 s for 2.0 s of "
         "play): a paused, slowed or hidden game is not ranked"},
        {500, "oops", "WARNING: BOARD: this game is not ranked: the board answered 500"},
        {422, "{\"error\":\"\\u001b[2Jcleared\\nscreen\"}",
         "WARNING: BOARD: this game is not ranked: [2Jclearedscreen"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.answer);
        SetUp();
        FakeBoard board;
        board.gameStatus = c.status;
        board.gameAnswer = c.answer;
        board.Start(new httplib::Server);
        std::string url = "http://127.0.0.1:" + std::to_string(board.port) + "/base/";
        ASSERT_TRUE(Start(url));

        BoardTicket ticket = FirstTicket(&board);
        EXPECT_EQ(ticket.seed, 4000000000u);
        EXPECT_STREQ(ticket.ticket, "T1");
        NoteBoardGameStart(ticket.ticket);
        SendBoardGame(REPLAY, sizeof REPLAY);

        std::string logged = c.logged;
        if (size_t port = logged.find("PORT"); port != std::string::npos)
            logged.replace(port, 4, std::to_string(board.port));
        EXPECT_TRUE(LogSays(logged)) << WholeLog();
        StopBoardClient();
        std::lock_guard<std::mutex> hold(board.lock);
        // The start notice went before the game, and the next game's ticket was fetched.
        ASSERT_GE(board.paths.size(), 3u);
        EXPECT_EQ(board.paths[0], "/base/api/tickets");
        EXPECT_NE(std::find(board.paths.begin(), board.paths.end(), "/base/api/tickets/T1/start"),
                  board.paths.end());
        auto start = std::find(board.paths.begin(), board.paths.end(), "/base/api/tickets/T1/start");
        auto game = std::find(board.paths.begin(), board.paths.end(), "/base/api/games");
        EXPECT_LT(start, game);
        EXPECT_EQ(board.gameName, "Åda & co");
        EXPECT_EQ(board.gameBody, std::string(REPLAY, REPLAY + sizeof REPLAY));
    }
}

TEST_F(BoardClient, AGameTheBoardCouldNotStoreJustNowIsSentAgainWithinTheSlack)
{
    // (503s before the board stores it, what the log says)
    const std::pair<int, const char *> cases[] = {
        {2, "INFO: BOARD: the game of 120 points is ranked 3 on "},
        {3, "WARNING: BOARD: this game is not ranked: the board's database cannot be reached just now; try "
            "again"},
    };
    for (const auto &[failures, logged] : cases)
    {
        SCOPED_TRACE(failures);
        SetUp();
        FakeBoard board;
        board.gameFailures = failures;
        board.Start(new httplib::Server);
        ASSERT_TRUE(Start("http://127.0.0.1:" + std::to_string(board.port) + "/base"));
        BoardTicket ticket = FirstTicket(&board);
        NoteBoardGameStart(ticket.ticket);
        SendBoardGame(REPLAY, sizeof REPLAY);
        EXPECT_TRUE(LogSays(logged)) << WholeLog();
        StopBoardClient();
        std::lock_guard<std::mutex> hold(board.lock);
        EXPECT_EQ(std::count(board.paths.begin(), board.paths.end(), "/base/api/games"),
                  std::min(failures + 1, 3));
    }
}

TEST_F(BoardClient, NoCallOfTheFrameLoopWaitsOnAHangingBoard)
{
    // (whether a game was waiting to be sent when the game closed, whether the log says it was lost)
    for (bool gameWaiting : {true, false})
    {
        SCOPED_TRACE(gameWaiting);
        SetUp();
        FakeBoard board;
        board.hang = true;
        board.Start(new httplib::Server);
        ASSERT_TRUE(Start("http://127.0.0.1:" + std::to_string(board.port) + "/base", "Bo", 300));
        ASSERT_TRUE(board.WaitForRequests(1)); // the worker is inside the ticket's request, which hangs

        // Each of these would never return if it waited for the board.
        BoardTicket ticket = {};
        EXPECT_FALSE(TakeBoardTicket(&ticket));
        if (gameWaiting)
        {
            NoteBoardGameStart("T1");
            SendBoardGame(REPLAY, sizeof REPLAY);
        }
        // Waits for the game's sending only, then cuts the hanging request short and ends the worker.
        StopBoardClient();
        EXPECT_TRUE(LogSays("WARNING: BOARD: no ticket had come from the board when this game started"));
        EXPECT_EQ(WholeLog().find("the board did not answer in time") != std::string::npos, gameWaiting)
            << WholeLog();
        EXPECT_EQ(WholeLog().find("this game was not sent, so it is not ranked") != std::string::npos,
                  gameWaiting)
            << WholeLog();
    }
}

TEST_F(BoardClient, SettingsThatCannotBeUsedLeaveItOff)
{
    const char *urls[] = {"ftp://127.0.0.1/", "127.0.0.1:8080", "http://", ""};
    for (const char *url : urls)
    {
        EXPECT_FALSE(Start(url)) << url;
    }
    EXPECT_FALSE(Start("http://127.0.0.1:9", ""));
    EXPECT_TRUE(
        LogSays("WARNING: BOARD: no games are sent to a board: ftp://127.0.0.1/: the board's address must "
                "start with http:// or https://"));
    EXPECT_TRUE(LogSays("no games are sent to a board: the name to put games on the board under is empty"));
    BoardTicket ticket = {};
    EXPECT_FALSE(TakeBoardTicket(&ticket)); // off: nothing happens
    SendBoardGame(REPLAY, sizeof REPLAY);
}

// A certificate for 127.0.0.1 and its key in a folder of the test's own, made with openssl's command.
std::string MakeCertificate(const std::string &folder)
{
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                          folder + "/key.pem -out " + folder + "/cert.pem 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0);
    return folder + "/cert.pem";
}

TEST_F(BoardClient, HttpsAgainstTheSystemsCertificates)
{
    char folderTemplate[] = "/tmp/clients-tls-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    std::string folder = folderTemplate;
    std::string certificate = MakeCertificate(folder);

    // (whether the system trusts the board's certificate, what the log says)
    struct Case
    {
        bool trusted;
        const char *logged;
    };
    const Case cases[] = {
        {true, "INFO: BOARD: the game of 120 points is ranked 3 on https://"},
        {false, "certificate is not one this system trusts"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.trusted);
        SetUp();
        // OpenSSL reads the system's certificates from SSL_CERT_FILE when it is set: here it names the
        // test's own certificate in place of the system's (a player's system has the public authorities).
        if (c.trusted)
            setenv("SSL_CERT_FILE", certificate.c_str(), 1);
        else
            setenv("SSL_CERT_FILE", "/nonexistent", 1);
        FakeBoard board;
        board.Start(new httplib::SSLServer(certificate.c_str(), (folder + "/key.pem").c_str()));
        ASSERT_TRUE(Start("https://127.0.0.1:" + std::to_string(board.port) + "/base"));
        if (c.trusted)
        {
            BoardTicket ticket = FirstTicket(&board);
            NoteBoardGameStart(ticket.ticket);
            SendBoardGame(REPLAY, sizeof REPLAY);
        }
        EXPECT_TRUE(LogSays(c.logged)) << WholeLog();
        StopBoardClient();
        unsetenv("SSL_CERT_FILE");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
