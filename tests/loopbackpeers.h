#pragma once

// Raw TCP clients of the quiz server from chosen loopback addresses
// (127.0.0.0/8), so that one program plays many clients: a participant, or
// the connections of an attack that open a request and trickle it in byte
// by byte or hold the connection idle. Used by the listener's tests and the
// benchmark.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// A TCP connection to the server from a chosen loopback address, so that one
// test plays many clients.
class Peer
{
public:
    Peer(const char *from, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(quint16(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool send(const QByteArray &data) const { return ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size(); }
    // Whether the server has closed the connection: true once the end of
    // the stream (or a reset) arrives within ms; unread answers are skipped.
    bool closedWithin(int ms) const
    {
        QElapsedTimer t;
        t.start();
        char buffer[4096];
        for (qint64 left = ms; left >= 0; left = ms - t.elapsed()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                return false;
            if (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
                return true;
        }
        return false;
    }
    // Reads whole answers until `count` have come or ms have passed. HEAD
    // answers carry no body; `heads` says which of the answers are such.
    struct Answer
    {
        int status = 0;
        QByteArray headers, body;
    };
    QList<Answer> read(int count, int ms, const QList<bool> &heads = {}) const
    {
        QList<Answer> answers;
        QByteArray data;
        QElapsedTimer t;
        t.start();
        char buffer[16384];
        while (answers.size() < count && t.elapsed() < ms) {
            // Take every whole answer from what has arrived.
            for (;;) {
                const qsizetype end = data.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                Answer a;
                a.headers = data.left(end + 2);
                a.status = a.headers.mid(9, 3).toInt();
                qsizetype length = 0;
                for (const QByteArray &line : a.headers.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (heads.value(answers.size()))
                    length = 0;
                if (data.size() < end + 4 + length)
                    break;
                a.body = data.mid(end + 4, length);
                data.remove(0, end + 4 + length);
                answers.append(a);
            }
            if (answers.size() >= count)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(1, ms - t.elapsed()))) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
        return answers;
    }

private:
    int m_fd = -1;
};

// Connections of an attack, and a thread that sends each of them one more
// byte every half second while the test runs (at most 20 s).
class Attack
{
public:
    ~Attack() { stopDripping(); }
    void open(const char *from, int port, int count)
    {
        for (int i = 0; i < count; ++i)
            peers.push_back(std::make_unique<Peer>(from, port));
    }
    void sendAll(const QByteArray &data)
    {
        for (auto &p : peers)
            p->send(data);
    }
    void drip(const QByteArray &byte)
    {
        m_dripping = std::thread([this, byte] {
            for (int round = 0; round < 40 && !m_stop; ++round) {
                for (auto &p : peers)
                    ::send(p->fd(), byte.constData(), size_t(byte.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void stopDripping()
    {
        m_stop = true;
        if (m_dripping.joinable())
            m_dripping.join();
    }
    // Waits (at most ms) until every connection has had its answer.
    void awaitAnswers(int ms)
    {
        QElapsedTimer t;
        t.start();
        std::vector<pollfd> waiting;
        for (auto &p : peers)
            waiting.push_back({p->fd(), POLLIN, 0});
        char buffer[16384];
        while (!waiting.empty() && t.elapsed() < ms) {
            if (::poll(waiting.data(), waiting.size(), 100) <= 0)
                continue;
            std::vector<pollfd> still;
            for (const pollfd &p : waiting)
                if (p.revents)
                    ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                else
                    still.push_back({p.fd, POLLIN, 0});
            waiting.swap(still);
        }
    }

    std::vector<std::unique_ptr<Peer>> peers;

private:
    std::thread m_dripping;
    std::atomic<bool> m_stop{false};
};

// A POST of `body` to `path`, as one piece.
inline QByteArray postRequest(const QByteArray &path, const QByteArray &body, const QByteArray &type = "application/x-www-form-urlencoded")
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type + "\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The ways an attack holds connections: what each connection sends first,
// the byte it trickles after (none: it stays idle), and whether it waits
// for an answer before it idles (a keep-alive connection).
struct AttackKind
{
    const char *name;
    QByteArray opening;
    QByteArray drip;
    bool answered;
};

inline QList<AttackKind> attackKinds(const QByteArray &path)
{
    return {
        {"slow heads", "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "a", false},
        {"slow bodies", QByteArray(postRequest(path, QByteArray())).replace("Content-Length: 0", "Content-Length: 100000"), "a", false},
        {"idle keep-alive", "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QByteArray(), true},
    };
}

// Starts an attack of that kind: 300 connections from 127.0.0.1 and 8 from
// each of 127.0.0.2 to 127.0.0.41. False when a connection failed.
inline bool startAttack(Attack &attack, const AttackKind &kind, int port)
{
    attack.open("127.0.0.1", port, 300);
    for (int a = 2; a <= 41; ++a)
        attack.open(("127.0.0." + QByteArray::number(a)).constData(), port, 8);
    for (const auto &p : attack.peers)
        if (!p->ok())
            return false;
    attack.sendAll(kind.opening);
    if (kind.answered)
        attack.awaitAnswers(3000);
    if (!kind.drip.isEmpty())
        attack.drip(kind.drip);
    return true;
}
