#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct MHD_Daemon;
struct MHD_Connection;

// The HTTP listener of pruvex-server, on GNU libmicrohttpd: a few threads
// poll every connection with epoll, so a connection that sends slowly or
// not at all holds no thread, only a socket and a small buffer. A request is
// handed on complete (head and body) as cpp-httplib's Request, and the
// handler's Response is sent back; pipelined requests are answered in order.
//
// Guards against clients that hold connections: an idle connection closes
// after the read time-out; a request must arrive whole (head and body)
// within the request time-out, however slowly it trickles; an address may
// hold a number of connections, and when it opens more (or all addresses
// together reach the global number), its connection that waited longest
// for a request is closed to make room, so a newcomer is never refused for
// what others hold. Connections being answered are never closed so.
class HttpListener
{
public:
    struct Options
    {
        std::string host = "127.0.0.1";
        int port = 0;                // 0: a free port
        int threads = 8;
        int readTimeoutSeconds = 10;
        int writeTimeoutSeconds = 10;
        int requestTimeoutSeconds = 30;
        int maxConnections = 1000;
        int maxConnectionsPerAddress = 128;
        size_t maxBody = 256 * 1024;
        std::set<std::string> unlimitedAddresses; // e.g. a reverse proxy
        httplib::Headers defaultHeaders;           // added unless the response sets them
    };
    // Called once per request, on one of the listener's threads. A body over
    // maxBody is not read: the request comes with its head only, res.status
    // already 413 and a reader that fails.
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, const httplib::ContentReader &)>;

    HttpListener(Options options, Handler handler);
    ~HttpListener();
    HttpListener(const HttpListener &) = delete;
    HttpListener &operator=(const HttpListener &) = delete;

    // Opens the listening socket; returns the port, or -1 with the system's
    // reason in *error.
    int bind(std::string *error);
    // Serves until stop(), which may come before or during this call.
    // Requests under way are finished (up to the write time-out) first.
    // False when the listener could not start.
    bool run();
    void stop();

private:
    struct Connection;
    struct Exchange;
    using Clock = std::chrono::steady_clock;

    // The library's callbacks, in the source file.
    struct Callbacks;
    friend struct Callbacks;

    void answer(MHD_Connection *c, Exchange &x);
    // With the mutex held: closes the connection among those that pass
    // `which` that waited longest for its request.
    void evictOldest(const std::function<bool(const Connection &)> &which);
    void cut(Connection &conn);
    void sweep(Clock::time_point now);

    Options m_options;
    Handler m_handler;
    int m_listenFd = -1;
    MHD_Daemon *m_daemon = nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_underWay = 0;
    int m_open = 0; // connections not yet cut
    std::unordered_set<Connection *> m_connections;
    std::unordered_map<std::string, int> m_perAddress;
};
