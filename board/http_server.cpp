// http_server.cpp: cpp-httplib's threads and parsing in front of Board::Handle.
//
// The library refuses a body over a replay's largest size from its Content-Length, before reading it (and
// stops reading a chunked one there); slow clients are cut off by the read timeout. SIGINT and SIGTERM stop
// the server after the requests in hand.

#include "http_server.h"

#include "replay.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace
{

constexpr time_t READ_TIMEOUT_SECONDS = 10;
constexpr time_t WRITE_TIMEOUT_SECONDS = 10;
constexpr size_t KEEP_ALIVE_REQUESTS = 10000; // requests on one connection before it is closed

ApiRequest FromHttp(const httplib::Request &http)
{
    ApiRequest request;
    request.method = http.method;
    request.path = http.path;
    request.query.insert(http.params.begin(), http.params.end());
    request.body = http.body;
    request.bodySize = http.body.size();
    request.address = http.remote_addr;
    return request;
}

void ToHttp(const ApiResponse &response, httplib::Response &http)
{
    http.status = response.status;
    for (const auto &[name, value] : response.headers)
        http.set_header(name, value);
    http.set_header("X-Content-Type-Options", "nosniff");
    http.set_content(response.body, response.contentType.c_str());
}

// Waits for SIGINT or SIGTERM (held in every thread, so only this one sees them), then stops the server.
void StopOnSignal(httplib::Server &server, sigset_t signals)
{
    int signal = 0;
    sigwait(&signals, &signal);
    server.stop();
}

} // namespace

int ServeBoard(Board &board, const BoardOptions &options)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool((size_t)threads); };
    server.set_payload_max_length(REPLAY_MAX_BYTES);
    server.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    // Small answers go out at once, not held back for the client's delayed acknowledgement (40 ms).
    server.set_tcp_nodelay(true);
    server.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
    server.set_write_timeout(WRITE_TIMEOUT_SECONDS, 0);
    if (!options.page.empty() && !server.set_mount_point("/", options.page))
    {
        std::fprintf(stderr, "korvandel-board: --page %s is not a folder\n", options.page.c_str());
        return 2;
    }
    const auto handle = [&board](const httplib::Request &http, httplib::Response &response)
    { ToHttp(board.Handle(FromHttp(http)), response); };
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Delete(".*", handle);
    server.Patch(".*", handle);
    server.Options(".*", handle);
    // The library's own refusals (a body too large, a request it could not parse) get a reason too.
    server.set_error_handler(
        [](const httplib::Request &, httplib::Response &response)
        {
            if (!response.body.empty())
                return;
            ApiResponse refusal =
                response.status == 413
                    ? Refuse(413, "a replay is at most 1 MiB")
                    : Refuse(response.status, "the request is not understood (a POST needs a Content-Length, "
                                              "0 when it has no body)");
            ToHttp(refusal, response);
        });

    if (!server.bind_to_port(options.host.c_str(), options.port))
    {
        std::fprintf(stderr, "korvandel-board: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::thread stopper(StopOnSignal, std::ref(server), signals);
    std::printf("korvandel-board: serving http://%s:%d/ from %s\n", options.host.c_str(), options.port,
                options.database.rfind("postgres", 0) == 0 ? "PostgreSQL" : options.database.c_str());
    std::fflush(stdout);
    const bool listened = server.listen_after_bind();
    if (listened)
        stopper.join();
    else
        stopper.detach();
    return listened ? 0 : 1;
}
