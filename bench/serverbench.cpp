// pruvex-server-bench: a load run against a live quiz server on loopback.
// Several clients post the sample quiz as browsers do; it reports the
// evaluations per second, the 50th and 99th percentile latency and the
// server's memory as the submissions pile up.
//
//   pruvex-server-bench [--count N] [--clients C] [--address URL [--pid PID]] [--config FILE] [--processes P]
//                       [--synchronous full|normal|both] [--slow-clients R]
//
// Without --address it starts pruvex-server (beside itself) with a fresh
// data folder, the per-minute limit off, and stops it at the end; with
// --processes P it starts P of them on the same configuration (which then
// names a shared PostgreSQL database) and the clients take turns among them.
// By default it does so twice with the same load: with SQLite's durable
// commits (synchronous=FULL, each result page after its sync) and with
// synchronous=NORMAL, to show what durability costs; --synchronous picks one.
//
// --slow-clients R first measures how long a participant waits while the
// server is held by slow clients: for each kind of attack (requests that
// trickle in byte by byte, head or body, and idle keep-alive connections;
// 300 connections from 127.0.0.1 and 8 from each of 127.0.0.2 to .41) R
// posts, from the crowded address and from 127.0.0.42 in turn. The server
// must be on 127.0.0.1.
// bench/server-scaling.sh runs SQLite and PostgreSQL side by side.

#include "loopbackpeers.h"
#include "serverfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The sample quiz's form as a browser sends it, some answers right.
std::string sampleBody(const QString &address)
{
    using namespace ServerFixture;
    const QString page = samplePage(address, false);
    if (page.isEmpty())
        return {};
    const Fields answers = {{QStringLiteral("Frage1"), QStringLiteral("2")},         {QStringLiteral("Frage2_0"), QStringLiteral("set")},
                            {QStringLiteral("Frage3_0"), QStringLiteral("München")}, {QStringLiteral("Frage4"), QStringLiteral("1")},
                            {QStringLiteral("Frage6_0"), QStringLiteral("Nordsee")}, {QStringLiteral("Frage6_1"), QStringLiteral("Ostsee")},
                            {QStringLiteral("LName"), QStringLiteral("Muster")},     {QStringLiteral("LEMAIL"), QStringLiteral("muster@example.org")}};
    return formBody(hiddenFields(page) + answers).toStdString();
}

// The resident memory of a process in MB, from /proc.
double residentMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

int usage()
{
    std::fputs("Aufruf: pruvex-server-bench [--count N] [--clients C] [--address URL [--pid PID]] [--config DATEI] [--processes P]\n"
               "                           [--synchronous full|normal|both] [--slow-clients R]\n",
               stderr);
    return 2;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

struct Outcome
{
    double rate = 0;
    double p50 = 0, p99 = 0, max = 0;
    int failed = 0;
    std::vector<std::pair<int, double>> memory;
};

// count posts of body from clients connections, taking turns among urls.
Outcome load(const std::vector<QUrl> &urls, const std::vector<qint64> &pids, const std::string &body, int count, int clients)
{
    const std::string path = urls.front().path().toStdString();
    std::atomic<int> next{0}, failed{0};
    std::vector<std::vector<float>> latencies{size_t(clients)};
    Outcome out;
    std::mutex memoryMutex;
    const int step = std::max(1, count / 10);
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const QUrl &url = urls[size_t(c) % urls.size()];
            httplib::Client client(url.host().toStdString(), url.port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            auto &mine = latencies[size_t(c)];
            mine.reserve(size_t(count / clients + 1));
            for (int n = next++; n < count; n = next++) {
                const auto t0 = std::chrono::steady_clock::now();
                const auto r = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
                const auto t1 = std::chrono::steady_clock::now();
                if (!r || r->status != 200)
                    ++failed;
                mine.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
                if ((n + 1) % step == 0) {
                    // The largest of the server processes.
                    double mb = -1;
                    for (qint64 p : pids)
                        if (p > 0)
                            mb = std::max(mb, residentMb(p));
                    std::lock_guard<std::mutex> lock(memoryMutex);
                    if (mb >= 0)
                        out.memory.emplace_back(n + 1, mb);
                }
            }
        });
    for (auto &t : threads)
        t.join();
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::vector<float> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&all](double p) { return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * all.size()))]); };
    out.rate = count / seconds;
    out.p50 = percentile(0.50);
    out.p99 = percentile(0.99);
    out.max = all.empty() ? 0.0 : double(all.back());
    out.failed = failed.load();
    std::sort(out.memory.begin(), out.memory.end());
    return out;
}

void report(const char *name, int count, const Outcome &o)
{
    std::printf("%s\n", name);
    std::printf("Auswertungen/s: %.0f  (%d, %d fehlgeschlagen)\n", o.rate, count, o.failed);
    std::printf("Latenz p50: %.2f ms  p99: %.2f ms  max: %.2f ms\n", o.p50, o.p99, o.max);
    if (!o.memory.empty()) {
        std::printf("Speicher des Servers (RSS) nach Einsendungen:");
        for (const auto &[n, mb] : o.memory)
            std::printf("  %d: %.1f MB", n, mb);
        std::printf("\n");
    }
}

// The participant's wait during each kind of slow-client attack, `rounds`
// posts each; false when a post was not answered with its result page.
bool slowClientRun(int port, const QByteArray &path, const QByteArray &body, int rounds)
{
    bool ok = true;
    const QByteArray post = postRequest(path, body);
    for (const AttackKind &kind : attackKinds(path)) {
        Attack attack;
        if (!startAttack(attack, kind, port)) {
            std::fputs("pruvex-server-bench: Verbindungen des Angriffs scheitern\n", stderr);
            return false;
        }
        std::vector<double> waits;
        int failed = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            Peer participant(r % 2 ? "127.0.0.42" : "127.0.0.1", port);
            const auto answers = participant.send(post) ? participant.read(1, 20000) : QList<Peer::Answer>();
            waits.push_back(t.nsecsElapsed() / 1e6);
            if (answers.size() != 1 || answers[0].status != 200)
                ++failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const size_t open = attack.peers.size();
        attack.stopDripping();
        std::sort(waits.begin(), waits.end());
        std::printf("Wartezeit bei Angriff \"%s\" (%zu Verbindungen): p50 %.1f ms  max %.1f ms  (%d von %d nicht beantwortet; Ziel <= 1000 ms)\n",
                    kind.name, open, waits[waits.size() / 2], waits.back(), failed, rounds);
        ok = ok && failed == 0 && waits.back() <= 1000;
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int count = 100000, clients = 4, processes = 1, slowRounds = 0;
    qint64 pid = 0;
    QString address, config, synchronous = QStringLiteral("both");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString v = args[++i];
        if (args[i - 1] == QLatin1String("--count"))
            count = v.toInt();
        else if (args[i - 1] == QLatin1String("--clients"))
            clients = v.toInt();
        else if (args[i - 1] == QLatin1String("--address"))
            address = v;
        else if (args[i - 1] == QLatin1String("--pid"))
            pid = v.toLongLong();
        else if (args[i - 1] == QLatin1String("--config"))
            config = v;
        else if (args[i - 1] == QLatin1String("--processes"))
            processes = v.toInt();
        else if (args[i - 1] == QLatin1String("--synchronous"))
            synchronous = v;
        else if (args[i - 1] == QLatin1String("--slow-clients"))
            slowRounds = v.toInt();
        else
            return usage();
    }
    if (count <= 0 || clients <= 0 || processes <= 0 || slowRounds < 0 || (processes > 1 && !address.isEmpty()) ||
        !QStringList{QStringLiteral("full"), QStringLiteral("normal"), QStringLiteral("both")}.contains(synchronous))
        return usage();

    QTemporaryDir dir;
    QString baseConfig;
    if (address.isEmpty()) {
        if (!config.isEmpty()) {
            QFile f(config);
            if (!f.open(QIODevice::ReadOnly))
                return usage();
            baseConfig = QString::fromUtf8(f.readAll());
        } else {
            baseConfig = QStringLiteral("[limits]\nposts_per_minute=0\n[server]\nthreads=8\n");
        }
    }
    struct Mode
    {
        const char *name;
        const char *value;
    };
    std::vector<Mode> modes;
    if (!address.isEmpty())
        modes.push_back({"", ""});
    if (address.isEmpty() && synchronous != QLatin1String("normal"))
        modes.push_back({"dauerhaft (synchronous=FULL)", "full"});
    if (address.isEmpty() && synchronous != QLatin1String("full"))
        modes.push_back({"synchronous=NORMAL", "normal"});

    std::printf("pruvex-server-bench: %d Einsendungen, %d Clients, Last vorher %s\n", count, clients, qPrintable(loadAverage()));
    std::vector<std::pair<const Mode *, Outcome>> outcomes;
    int runs = 0;
    bool slowOk = true;
    for (const Mode &mode : modes) {
        std::vector<std::unique_ptr<QProcess>> servers;
        std::vector<qint64> pids;
        QStringList addresses;
        if (!address.isEmpty()) {
            addresses << address;
            pids.push_back(pid);
        } else {
            const QString modeConfig = dir.filePath(QStringLiteral("bench-%1.ini").arg(QLatin1String(mode.value)));
            QFile f(modeConfig);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            // The key for measuring only; a second [database] adds to the first.
            f.write((baseConfig + QStringLiteral("\n[database]\nsqlite_synchronous=%1\n").arg(QLatin1String(mode.value))).toUtf8());
            f.close();
            for (int p = 0; p < processes; ++p) {
                auto &server = *servers.emplace_back(std::make_unique<QProcess>());
                server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pruvex-server"),
                             {QStringLiteral("--config"), modeConfig, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                              QStringLiteral("--data"), dir.filePath(QStringLiteral("data%1-%2").arg(runs).arg(p))});
                if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
                    std::fputs("pruvex-server-bench: pruvex-server startet nicht\n", stderr);
                    return 1;
                }
                addresses << QString::fromUtf8(server.readLine()).trimmed();
                pids.push_back(server.processId());
            }
        }
        ++runs;
        std::vector<QUrl> urls;
        for (const QString &a : std::as_const(addresses))
            urls.emplace_back(a);
        const std::string body = sampleBody(addresses.front());
        if (body.empty() || urls.front().port() <= 0)
            return usage();
        std::printf("%s%s%s, Formular %zu Bytes\n", mode.name, *mode.name ? ": " : "", qPrintable(addresses.join(QLatin1String(", "))),
                    body.size());
        // The slow-client attack once, against the first server.
        if (slowRounds > 0 && runs == 1)
            slowOk = slowClientRun(urls.front().port(), urls.front().path().toUtf8(), QByteArray::fromStdString(body), slowRounds);
        // A short warm-up, not counted.
        load(urls, pids, body, std::min(1000, count / 10 + 1), clients);
        const Outcome o = load(urls, pids, body, count, clients);
        report(mode.name, count, o);
        outcomes.emplace_back(&mode, o);
        for (const auto &server : servers)
            if (server->state() != QProcess::NotRunning) {
                ::kill(pid_t(server->processId()), SIGTERM);
                server->waitForFinished(10000);
            }
    }
    if (outcomes.size() > 1) {
        std::printf("\n%-30s %14s %8s %8s %8s %8s\n", "", "Auswertungen/s", "p50 ms", "p99 ms", "max ms", "Fehler");
        for (const auto &[mode, o] : outcomes)
            std::printf("%-30s %14.0f %8.2f %8.2f %8.2f %8d\n", mode->name, o.rate, o.p50, o.p99, o.max, o.failed);
    }
    std::printf("Last nachher %s\n", qPrintable(loadAverage()));
    int failed = 0;
    for (const auto &[mode, o] : outcomes)
        failed += o.failed;
    return failed == 0 && slowOk ? 0 : 1;
}
