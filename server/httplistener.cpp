#include "httplistener.h"

#include <microhttpd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// One client connection, from its opening to its closing.
struct HttpListener::Connection
{
    int fd = -1;
    std::string address;
    bool unlimited = false;
    // When the request now awaited began: the opening, or the end of the
    // previous answer.
    Clock::time_point since;
    bool answering = false; // the request is whole; its answer is made or sent
    bool cut = false;       // shut down by the listener, not yet closed
    std::string target;     // the request line's target as sent
};

// One request on its way in, and whether it has been answered.
struct HttpListener::Exchange
{
    httplib::Request request;
    std::string body;
    bool tooLarge = false;
    bool answered = false;
};

namespace {

std::string addressText(const sockaddr *a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a && a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a)->sin_addr, text, sizeof text);
    else if (a && a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(a)->sin6_addr, text, sizeof text);
    return text;
}

int portOf(const sockaddr *a)
{
    if (a && a->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(a)->sin_port);
    if (a && a->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(a)->sin6_port);
    return -1;
}

MHD_Result collect(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<httplib::Headers *>(cls)->emplace(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Result collectParam(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<httplib::Params *>(cls)->emplace(key ? key : "", value ? value : "");
    return MHD_YES;
}

// A body the handler provides piece by piece (a file, say), read by the
// library as it sends; the handler's resources go when the response does.
struct ProvidedBody
{
    httplib::ContentProvider provide;
    httplib::ContentProviderResourceReleaser release;
    bool complete = false;
    uint64_t length = 0;

    static ssize_t read(void *cls, uint64_t pos, char *buf, size_t max)
    {
        auto *self = static_cast<ProvidedBody *>(cls);
        size_t written = 0;
        httplib::DataSink sink;
        sink.write = [&](const char *data, size_t size) {
            const size_t n = std::min(size, max - written);
            std::memcpy(buf + written, data, n);
            written += n;
            return true;
        };
        sink.is_writable = [] { return true; };
        if (!self->provide(size_t(pos), max, sink) || written == 0)
            return MHD_CONTENT_READER_END_WITH_ERROR;
        if (pos + written >= self->length)
            self->complete = true;
        return ssize_t(written);
    }
    static void free(void *cls)
    {
        auto *self = static_cast<ProvidedBody *>(cls);
        if (self->release)
            self->release(self->complete);
        delete self;
    }
};

} // namespace

struct HttpListener::Callbacks
{
    static HttpListener::Connection *connectionOf(MHD_Connection *c)
    {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<HttpListener::Connection *>(info->socket_context) : nullptr;
    }

    static void connectionEvent(void *cls, MHD_Connection *c, void **socketContext, MHD_ConnectionNotificationCode what)
    {
        auto *self = static_cast<HttpListener *>(cls);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            auto *conn = new Connection;
            if (const MHD_ConnectionInfo *fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                conn->fd = fd->connect_fd;
            if (const MHD_ConnectionInfo *peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
                conn->address = addressText(peer->client_addr);
            conn->unlimited = self->m_options.unlimitedAddresses.count(conn->address) > 0;
            conn->since = Clock::now();
            *socketContext = conn;
            self->m_connections.insert(conn);
            ++self->m_open;
            const int fromThere = ++self->m_perAddress[conn->address];
            if (!conn->unlimited && fromThere > self->m_options.maxConnectionsPerAddress) {
                const std::string address = conn->address;
                self->evictOldest([&address](const Connection &other) { return other.address == address; });
            } else if (self->m_open > self->m_options.maxConnections) {
                // Room is made at the address that holds the most.
                auto most = self->m_perAddress.begin();
                for (auto it = self->m_perAddress.begin(); it != self->m_perAddress.end(); ++it)
                    if (it->second > most->second)
                        most = it;
                const std::string address = most->first;
                self->evictOldest([&address](const Connection &other) { return other.address == address; });
            }
            return;
        }
        auto *conn = static_cast<Connection *>(*socketContext);
        if (!conn)
            return;
        self->m_connections.erase(conn);
        if (!conn->cut) {
            --self->m_open;
            if (--self->m_perAddress[conn->address] <= 0)
                self->m_perAddress.erase(conn->address);
        }
        delete conn;
        *socketContext = nullptr;
    }

    static void *uriSeen(void *, const char *uri, MHD_Connection *c)
    {
        if (Connection *conn = connectionOf(c))
            conn->target = uri ? uri : "";
        return nullptr;
    }

    static MHD_Result access(void *cls, MHD_Connection *c, const char *url, const char *method, const char *version,
                             const char *upload, size_t *uploadSize, void **exchange)
    {
        auto *self = static_cast<HttpListener *>(cls);
        auto *x = static_cast<Exchange *>(*exchange);
        if (!x) {
            // The head is complete.
            x = new Exchange;
            *exchange = x;
            httplib::Request &req = x->request;
            req.method = method;
            req.path = url;
            req.version = version;
            Connection *conn = connectionOf(c);
            req.target = conn && !conn->target.empty() ? conn->target : url;
            MHD_get_connection_values(c, MHD_HEADER_KIND, collect, &req.headers);
            MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, collectParam, &req.params);
            if (const MHD_ConnectionInfo *peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
                req.remote_addr = addressText(peer->client_addr);
                req.remote_port = portOf(peer->client_addr);
            }
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                ++self->m_underWay;
            }
            // The answer goes out once the body is in; answered now, the
            // library would close the connection after it.
            const char *length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
            if (length && std::strtoull(length, nullptr, 10) > self->m_options.maxBody) {
                // Refused before the body is read.
                x->tooLarge = true;
                self->answer(c, *x);
            }
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (!x->answered && !x->tooLarge) {
                if (x->body.size() + *uploadSize > self->m_options.maxBody) {
                    // A chunked body grew too large: the rest is read and dropped.
                    x->tooLarge = true;
                    std::string().swap(x->body);
                } else {
                    x->body.append(upload, *uploadSize);
                }
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (!x->answered)
            self->answer(c, *x);
        return MHD_YES;
    }

    static void completed(void *cls, MHD_Connection *c, void **exchange, MHD_RequestTerminationCode)
    {
        auto *self = static_cast<HttpListener *>(cls);
        auto *x = static_cast<Exchange *>(*exchange);
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (x)
                --self->m_underWay;
            if (Connection *conn = connectionOf(c)) {
                conn->answering = false;
                conn->since = Clock::now();
                conn->target.clear();
            }
            stopping = self->m_stopping;
        }
        // run() waits for the last answer when stopping.
        if (stopping)
            self->m_wake.notify_all();
        delete x;
        *exchange = nullptr;
        if (x)
            MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT, static_cast<unsigned int>(self->m_options.readTimeoutSeconds));
    }
};

HttpListener::HttpListener(Options options, Handler handler)
    : m_options(std::move(options))
    , m_handler(std::move(handler))
{
}

HttpListener::~HttpListener()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

int HttpListener::bind(std::string *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(m_options.port);
    const int lookup = getaddrinfo(m_options.host.c_str(), port.c_str(), &hints, &found);
    if (lookup != 0) {
        *error = gai_strerror(lookup);
        return -1;
    }
    int fd = -1;
    for (addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A class that sends at once needs a long queue of new connections.
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            break;
        *error = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &size);
    m_listenFd = fd;
    return portOf(reinterpret_cast<sockaddr *>(&bound));
}

bool HttpListener::run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return true;
        if (m_listenFd < 0)
            return false;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&bound), &size);
    unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
    if (bound.ss_family == AF_INET6)
        flags |= MHD_USE_IPv6;
    // The library's own hard limit lies a little above ours, which is kept
    // by closing idle connections (connectionEvent).
    const unsigned int hardLimit = static_cast<unsigned int>(m_options.maxConnections + 64);
    m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Callbacks::access, this,
        MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(m_listenFd),
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned int>(m_options.threads),
        MHD_OPTION_CONNECTION_LIMIT, hardLimit,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(m_options.readTimeoutSeconds),
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connectionEvent, this,
        MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::uriSeen, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this,
        MHD_OPTION_END);
    if (!m_daemon)
        return false;

    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, std::chrono::seconds(1));
        sweep(Clock::now());
    }
    // Requests under way are answered first; connections go once answered
    // (see answer()). The listening socket stays in the library's hands:
    // quiescing a daemon with a pool of epoll threads can abort the process
    // in libmicrohttpd when a thread has taken the socket out of its set.
    const auto deadline = Clock::now() + std::chrono::seconds(m_options.writeTimeoutSeconds);
    while (m_underWay > 0 && Clock::now() < deadline) {
        m_wake.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::seconds(1)));
        sweep(Clock::now());
    }
    lock.unlock();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    // The library has closed the listening socket.
    m_listenFd = -1;
    return true;
}

void HttpListener::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

void HttpListener::answer(MHD_Connection *c, Exchange &x)
{
    x.answered = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Connection *conn = Callbacks::connectionOf(c))
            conn->answering = true;
    }
    httplib::Response res;
    if (x.tooLarge)
        res.status = 413;
    const bool whole = !x.tooLarge;
    const std::string &body = x.body;
    const httplib::ContentReader reader(
        [&](httplib::ContentReceiver receive) { return whole && (body.empty() || receive(body.data(), body.size())); },
        [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return false; });
    m_handler(x.request, res, reader);

    MHD_Response *r = nullptr;
    if (res.content_provider_ && !res.is_chunked_content_provider_) {
        // The body's pieces come as the library sends them; what the
        // handler holds for them is released with the response, not here.
        auto *provided = new ProvidedBody{std::move(res.content_provider_), std::move(res.content_provider_resource_releaser_), false,
                                          res.content_length_};
        res.content_provider_resource_releaser_ = nullptr;
        r = MHD_create_response_from_callback(res.content_length_, 64 * 1024, &ProvidedBody::read, provided, &ProvidedBody::free);
    } else {
        r = MHD_create_response_from_buffer(res.body.size(), const_cast<char *>(res.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    for (const auto &[name, value] : m_options.defaultHeaders)
        if (!res.has_header(name.c_str()))
            MHD_add_response_header(r, name.c_str(), value.c_str());
    // The library refuses a header it sets itself or a value with a line
    // break; such a header is left out.
    for (const auto &[name, value] : res.headers)
        MHD_add_response_header(r, name.c_str(), value.c_str());
    bool stopping = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopping = m_stopping;
    }
    // While the server stops, no connection is kept for a next request.
    if (stopping && !res.has_header("Connection"))
        MHD_add_response_header(r, "Connection", "close");
    MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT, static_cast<unsigned int>(m_options.writeTimeoutSeconds));
    MHD_queue_response(c, static_cast<unsigned int>(res.status > 0 ? res.status : 200), r);
    MHD_destroy_response(r);
}

void HttpListener::cut(Connection &conn)
{
    // The connection's thread sees the end of the stream and closes it.
    ::shutdown(conn.fd, SHUT_RDWR);
    conn.cut = true;
    --m_open;
    if (--m_perAddress[conn.address] <= 0)
        m_perAddress.erase(conn.address);
}

void HttpListener::evictOldest(const std::function<bool(const Connection &)> &which)
{
    Connection *oldest = nullptr;
    for (Connection *conn : m_connections)
        if (!conn->cut && !conn->answering && which(*conn) && (!oldest || conn->since < oldest->since))
            oldest = conn;
    if (oldest)
        cut(*oldest);
}

void HttpListener::sweep(Clock::time_point now)
{
    const auto limit = std::chrono::seconds(m_options.requestTimeoutSeconds);
    for (Connection *conn : m_connections)
        if (!conn->cut && !conn->answering && now - conn->since > limit)
            cut(*conn);
}
