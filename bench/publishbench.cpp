// pruvex-publish-bench: the served page of a published quiz and the posts
// to it, under load on loopback.
//
//   pruvex-publish-bench [--count N] [--clients C]
//
// It starts pruvex-server (beside itself) with a fresh data folder and the
// per-minute limit off, makes a teacher account, publishes the sample quiz
// (without its captcha) and measures, with C clients on kept-alive
// connections:
//   1. GET of the served page (each with a fresh signed field) against the
//      same page as a static file from nginx, side by side, when nginx is
//      installed (otherwise it says so);
//   2. posts scored with the stored key against posts of an exported page
//      scored with the key in the form, taking turns in four rounds; p50
//      is the rounds' mean, p99 their highest.
// Each line gives requests per second and the 50th and 99th percentile.

#include "serverfixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ServerFixture;

namespace {

// Holds one measured batch: requests per second over the whole batch, the 50th and 99th percentile
// latency in milliseconds, and how many requests got no response or a status other than 200.
struct Outcome
{
    double rate = 0, p50 = 0, p99 = 0;
    int failed = 0;
};

// count requests from clients connections: GET path when body is empty,
// else POST body to it.
Outcome load(int port, const std::string &path, const std::string &body, int count, int clients)
{
    // next hands out request numbers to all threads, so exactly count requests are sent in total
    // however fast each client is; a quicker client simply takes more of them.
    std::atomic<int> next{0}, failed{0};
    // One latency list per client, so each thread appends to its own vector without locking; they
    // are merged only after every thread has joined.
    std::vector<std::vector<float>> latencies{size_t(clients)};
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            auto &mine = latencies[size_t(c)];
            // Each thread keeps drawing numbers until one reaches count. With count 5 and 2
            // clients, the draws 0 to 4 are shared between them, and each draws once more, getting
            // 5 or 6, and stops.
            for (int n = next++; n < count; n = next++) {
                const auto t0 = std::chrono::steady_clock::now();
                const auto r = body.empty() ? client.Get(path.c_str()) : client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
                const auto t1 = std::chrono::steady_clock::now();
                // A failed request is counted, and its latency is still recorded below, so
                // failures take part in the percentiles.
                if (!r || r->status != 200)
                    ++failed;
                mine.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
            }
        });
    for (auto &t : threads)
        t.join();
    Outcome out;
    // The rate divides all requests, failed ones included, by the wall time from before the
    // threads were created until all joined. For example, 20000 requests in 4 s give 5000 per
    // second.
    out.rate = count / (wall.nsecsElapsed() / 1e9);
    std::vector<float> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    // Picks from the sorted latencies at index p times their number, capped at the last one: for
    // 20000 values, p50 is index 10000 and p99 is index 19800. An empty list yields 0.
    auto percentile = [&all](double p) { return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * all.size()))]); };
    out.p50 = percentile(0.5);
    out.p99 = percentile(0.99);
    out.failed = failed;
    return out;
}

void report(const char *name, const Outcome &o)
{
    // The columns line up with the header printed in main: name, requests per second, p50, p99 and
    // failures.
    std::printf("%-44s %10.0f %8.2f %8.2f %8d\n", name, o.rate, o.p50, o.p99, o.failed);
}

// A port on loopback that is free now: bound to port 0, read back, closed.
int freePort()
{
    // Returns -1 when the socket cannot be made, bound or read back. The port is only free at this
    // moment: it is released before nginx binds it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Defaults: 20000 requests per measured line and 4 client threads.
    int count = 20000, clients = 4;
    const QStringList args = app.arguments();
    // Arguments are read in pairs. An unknown flag is skipped together with the value after it.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--clients"))
            clients = args[i + 1].toInt();
    }
    // An even argument count means an odd number of arguments after the program name, that is, a
    // flag without its value. A value that is not a number turns into 0 and is refused here too.
    if (count <= 0 || clients <= 0 || args.size() % 2 == 0) {
        std::fputs("Aufruf: pruvex-publish-bench [--count N] [--clients C]\n", stderr);
        return 2;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString config = dir.filePath(QStringLiteral("bench.ini"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("[limits]\nposts_per_minute=0\n[server]\nthreads=8\n");
    }
    // The account is made by the server binary's own user add command before the server runs. The
    // password goes in on standard input, not as an argument.
    const QByteArray password = "bench-passwort-1";
    {
        QProcess add;
        add.start(bin + QStringLiteral("/pruvex-server"),
                  {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bench"), QStringLiteral("--password-stdin"),
                   QStringLiteral("--data"), data});
        add.write(password + "\n");
        add.closeWriteChannel();
        if (!add.waitForFinished(60000) || add.exitCode() != 0) {
            std::fputs("pruvex-publish-bench: das Konto lässt sich nicht anlegen\n", stderr);
            return 1;
        }
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(bin + QStringLiteral("/pruvex-server"), {QStringLiteral("--config"), config, QStringLiteral("--listen"),
                                                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), data});
    // Listening on port 0 lets the system choose the port. The server's first output line is read
    // as its address, which gives both the port and the path prefix.
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        std::fputs("pruvex-publish-bench: pruvex-server startet nicht\n", stderr);
        return 1;
    }
    const QUrl address(QString::fromUtf8(server.readLine()).trimmed());
    const int port = address.port();
    // Drops the last eight characters of the URL path, the length of "quiz.php". For example,
    // "/a/quiz.php" becomes "/a/", which every later path is built on.
    const std::string base = address.path().chopped(int(strlen("quiz.php"))).toStdString();
    // Sends SIGTERM and waits up to ten seconds. It is called on every exit once the server has
    // started.
    auto stop = [&server] {
        ::kill(pid_t(server.processId()), SIGTERM);
        server.waitForFinished(10000);
    };

    // Publish the sample quiz without its captcha.
    Quiz quiz;
    if (!loadProjectFile(quiz, bin + QStringLiteral("/beispiel.pvx"))) {
        stop();
        return 1;
    }
    // Without the captcha, a post with fixed answers can be sent again and again.
    quiz.setFlag(SettingKey::chkCaptcha, false);
    httplib::Client c("127.0.0.1", port);
    // If the login fails, the token stays empty and the publish request carries no valid bearer,
    // so id ends up empty and the run stops below.
    const auto login = c.Post((base + "api/login").c_str(), "{\"user\":\"bench\",\"password\":\"" + password.toStdString() + "\"}",
                              "application/json");
    const QString token = login ? QJsonDocument::fromJson(QByteArray::fromStdString(login->body)).object().value(QStringLiteral("token")).toString()
                                : QString();
    const auto published = c.Post((base + "api/quizzes").c_str(), {{"Authorization", "Bearer " + token.toStdString()}},
                                  ProjectFile::toBytes(quiz).toStdString(), "application/xml");
    const QString id = published ? QJsonDocument::fromJson(QByteArray::fromStdString(published->body)).object().value(QStringLiteral("id")).toString()
                                 : QString();
    if (id.isEmpty()) {
        std::fputs("pruvex-publish-bench: das Quiz lässt sich nicht veröffentlichen\n", stderr);
        stop();
        return 1;
    }
    const std::string pagePath = base + "q/" + id.toStdString();
    const auto page = c.Get(pagePath.c_str());
    const Fields answers = {{QStringLiteral("Frage1"), QStringLiteral("2")},   {QStringLiteral("Frage3_0"), QStringLiteral("München")},
                            {QStringLiteral("Frage4"), QStringLiteral("0")},   {QStringLiteral("Frage6_0"), QStringLiteral("Ostsee")},
                            {QStringLiteral("Frage6_1"), QStringLiteral("Nordsee")}};
    // Every served post reuses the hidden fields of this one fetched page, plus the same answers.
    // The other body comes from the sample page built for this address.
    const std::string servedBody = formBody(hiddenFields(QString::fromStdString(page->body)) + answers).toStdString();
    const std::string classicBody = formBody(hiddenFields(samplePage(address.toString(), false)) + answers).toStdString();

    std::printf("pruvex-publish-bench: %d Anfragen je Zeile, %d Clients, Seite %zu Bytes\n", count, clients, page->body.size());
    std::printf("%-44s %10s %8s %8s %8s\n", "", "Anfragen/s", "p50 ms", "p99 ms", "Fehler");
    // A warm-up batch that is not reported: a tenth of count plus one, at most 1000. For count
    // 20000 that is 1000 requests; for count 50 it is 6.
    load(port, pagePath, std::string(), std::min(1000, count / 10 + 1), clients);
    const Outcome served = load(port, pagePath, std::string(), count, clients);
    report("Seite des veröffentlichten Quiz (pruvex-server)", served);

    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (nginx.isEmpty()) {
        std::printf("%-44s nginx ist nicht installiert; kein Vergleich mit einer statischen Kopie\n", "Statische Kopie (nginx)");
    } else {
        QFile copy(dir.filePath(QStringLiteral("quiz.html")));
        copy.open(QIODevice::WriteOnly);
        copy.write(page->body.data(), qint64(page->body.size()));
        copy.close();
        const int nginxPort = freePort();
        QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("daemon off; worker_processes 1; pid %1/nginx.pid; error_log stderr;\n"
                                  "events { worker_connections 256; }\n"
                                  "http { access_log off; client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;"
                                  " uwsgi_temp_path %1; scgi_temp_path %1;\n"
                                  " server { listen 127.0.0.1:%2; root %1; location / { default_type text/html; } } }\n")
                       .arg(dir.path())
                       .arg(nginxPort)
                       .toUtf8());
        conf.close();
        QProcess web;
        web.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        web.start(nginx, {QStringLiteral("-c"), conf.fileName(), QStringLiteral("-p"), dir.path()});
        bool up = web.waitForStarted();
        // Polls up to 50 times, 100 ms apart, until nginx serves the copy, about five seconds at
        // most.
        for (int i = 0; up && i < 50 && !httplib::Client("127.0.0.1", nginxPort).Get("/quiz.html"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (up) {
            load(nginxPort, "/quiz.html", std::string(), std::min(1000, count / 10 + 1), clients);
            const Outcome statics = load(nginxPort, "/quiz.html", std::string(), count, clients);
            report("Statische Kopie (nginx)", statics);
            // The served page's rate as a percentage of the static copy's.
            std::printf("Veröffentlichte Seite: %.0f %% der statischen\n", 100.0 * served.rate / statics.rate);
        }
        ::kill(pid_t(web.processId()), SIGTERM);
        web.waitForFinished(10000);
    }

    // The two kinds of posts take turns in rounds, so that neither meets a
    // fuller database or a checkpoint of its log more than the other.
    const int posts = std::max(1, count / 4);
    // With count 20000 there are 5000 posts per kind, 1250 in each of the four rounds.
    const int rounds = 4;
    const std::string quizPath = base + "quiz.php";
    // An unreported warm-up with the form-key body: a tenth of the posts plus one, at most 200.
    load(port, quizPath, classicBody, std::min(200, posts / 10 + 1), clients);
    Outcome classic, server_;
    // The rate and p50 of each round are divided by rounds and summed into their mean. p99 keeps
    // the highest round, and failures are added up.
    auto add = [rounds](Outcome &sum, const Outcome &round) {
        sum.rate += round.rate / rounds;
        sum.p50 += round.p50 / rounds;
        sum.p99 = std::max(sum.p99, round.p99);
        sum.failed += round.failed;
    };
    for (int r = 0; r < rounds; ++r) {
        // In each round the form-key posts go first, then the server-key posts.
        add(classic, load(port, quizPath, classicBody, std::max(1, posts / rounds), clients));
        add(server_, load(port, quizPath, servedBody, std::max(1, posts / rounds), clients));
    }
    report("Einsendung, Schlüssel aus dem Formular", classic);
    report("Einsendung, Schlüssel des Servers", server_);
    std::printf("Einsendungen mit dem Schlüssel des Servers: %.0f %% der klassischen\n", 100.0 * server_.rate / classic.rate);
    stop();
    // The exit status reflects only the measured batches of the served page and the two kinds of
    // posts; warm-ups and nginx failures do not count.
    return served.failed + classic.failed + server_.failed == 0 ? 0 : 1;
}
