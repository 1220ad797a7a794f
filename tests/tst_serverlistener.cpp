// The quiz server's listener on a live loopback port: slow, idle and
// greedy connections from many addresses do not keep a participant waiting,
// pipelined requests are answered in order, and a stop that comes early
// ends the server at once.

#include "quizserver.h"
#include "serverconfig.h"
#include "serverfixtures.h"
#include "serverrunner.h"
#include "loopbackpeers.h"
#include "store.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <future>

using namespace ServerFixture;

namespace {

const QByteArray kQuiz = "/quiz/v13/quiz.php";

QByteArray sampleBody()
{
    const Fields answers = {{QStringLiteral("Frage1"), QStringLiteral("2")}, {QStringLiteral("LName"), QStringLiteral("Muster")}};
    return formBody(hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false)) + answers);
}

QByteArray postOf(const QByteArray &body)
{
    return postRequest(kQuiz, body);
}

} // namespace

class TestServerListener : public QObject
{
    Q_OBJECT

private slots:
    // 300 connections from one address and 8 from each of 40 others hold
    // the server; participants, one of them at the crowded address, still
    // get their result page at once.
    void participantsAreAnsweredDuringAnAttack_data()
    {
        QTest::addColumn<int>("kind");
        const auto kinds = attackKinds(kQuiz);
        for (int k = 0; k < kinds.size(); ++k)
            QTest::newRow(kinds[k].name) << k;
    }
    void participantsAreAnsweredDuringAnAttack()
    {
        QFETCH(int, kind);
        RunningServer s;
        Attack attack;
        QVERIFY(startAttack(attack, attackKinds(kQuiz)[kind], s.port));

        const QByteArray post = postOf(sampleBody());
        for (const char *from : {"127.0.0.1", "127.0.0.42"}) {
            QElapsedTimer t;
            t.start();
            Peer participant(from, s.port);
            QVERIFY(participant.ok());
            QVERIFY(participant.send(post));
            const auto answers = participant.read(1, 5000);
            const qint64 waited = t.elapsed();
            QCOMPARE(answers.size(), 1);
            QCOMPARE(answers[0].status, 200);
            QVERIFY(answers[0].body.contains("Ihre Auswertung"));
            // One second is the goal; the margin is for a loaded machine.
            QVERIFY2(waited < 2500, qPrintable(QStringLiteral("%1 waited %2 ms").arg(QLatin1String(from)).arg(waited)));
        }
        QCOMPARE(s.stored(), 2);
    }

    // Connections are cut when a request does not arrive whole in time, when
    // an address holds more than its share, and when all together hold more
    // than the server takes: then the address holding the most loses the
    // connection that waited longest.
    void cutsConnectionsThatHoldTooMuch_data()
    {
        QTest::addColumn<int>("requestTimeout");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("sources"); // last byte of 127.0.0.x, in the order opened
        QTest::addColumn<bool>("drip");
        QTest::addColumn<int>("cut");            // index of the connection closed
        QTest::newRow("request not whole in time") << 1 << 128 << 1000 << QList<int>{2} << true << 0;
        QTest::newRow("address over its share") << 30 << 4 << 1000 << QList<int>{2, 3, 2, 2, 2, 2} << false << 0;
        QTest::newRow("all over the number") << 30 << 100 << 6 << QList<int>{3, 2, 2, 3, 2, 3, 2} << false << 1;
    }
    void cutsConnectionsThatHoldTooMuch()
    {
        QFETCH(int, requestTimeout);
        QFETCH(int, perAddress);
        QFETCH(int, total);
        QFETCH(QList<int>, sources);
        QFETCH(bool, drip);
        QFETCH(int, cut);
        RunningServer s([&](ServerConfig &c) {
            c.requestTimeoutSeconds = requestTimeout;
            c.maxConnectionsPerAddress = perAddress;
            c.maxConnections = total;
            // One thread takes the connections in the order they were opened.
            c.threads = 1;
        });
        Attack attack;
        for (int i = 0; i < sources.size(); ++i) {
            attack.open(qPrintable(QStringLiteral("127.0.0.%1").arg(sources[i])), s.port, 1);
            QVERIFY(attack.peers.back()->ok());
            // Each is seen open before the next comes: it answers a request.
            QVERIFY(attack.peers.back()->send("GET " + kQuiz + " HTTP/1.1\r\nHost: a\r\n\r\n"));
            QCOMPARE(attack.peers.back()->read(1, 5000).value(0).status, 200);
        }
        if (drip) {
            // A request trickles in, a byte every half second.
            attack.sendAll("GET " + kQuiz + " HTTP/1.1\r\nX-Slow: ");
            attack.drip("a");
        }
        QVERIFY2(attack.peers[size_t(cut)]->closedWithin(4000), "the connection stays open");
        for (size_t i = 0; i < attack.peers.size(); ++i)
            if (int(i) != cut)
                QVERIFY2(!attack.peers[i]->closedWithin(0), qPrintable(QStringLiteral("connection %1 was closed").arg(i)));
        // A newcomer gets in and is answered.
        Peer newcomer("127.0.0.2", s.port);
        QVERIFY(newcomer.send("GET " + kQuiz + " HTTP/1.1\r\nHost: a\r\n\r\n"));
        QCOMPARE(newcomer.read(1, 5000).value(0).status, 200);
    }

    // Requests sent in one go on one connection (HTTP/1.1 pipelining), also
    // when they arrive in pieces, are all answered, in order.
    void answersPipelinedRequestsInOrder_data()
    {
        QTest::addColumn<int>("splitAt"); // where the second write begins; 0: one write
        QTest::newRow("one write") << 0;
        QTest::newRow("split in a head") << 20;
        QTest::newRow("split in a body") << -40;
    }
    void answersPipelinedRequestsInOrder()
    {
        QFETCH(int, splitAt);
        RunningServer s;
        const QByteArray form = sampleBody();
        const QByteArray get = "GET %1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QByteArray burst = QByteArray(get).replace("%1", kQuiz + "?action=checkurl") + postOf(form);
        const int endOfFirstPost = int(burst.size());
        burst += QByteArray(get).replace("%1", "/quiz/v13/other.php") + postOf("name=x") + "HEAD " + kQuiz +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + postOf(form) +
                 QByteArray(get).replace("%1", kQuiz).replace("\r\n\r\n", "\r\nConnection: close\r\n\r\n");
        Peer client("127.0.0.1", s.port);
        QVERIFY(client.ok());
        if (splitAt == 0) {
            QVERIFY(client.send(burst));
        } else {
            const int at = splitAt > 0 ? splitAt : endOfFirstPost + splitAt;
            QVERIFY(client.send(burst.left(at)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QVERIFY(client.send(burst.mid(at)));
        }
        const auto answers = client.read(7, 5000, {false, false, false, false, true, false, false});
        QList<int> statuses;
        for (const auto &a : answers)
            statuses << a.status;
        QCOMPARE(statuses, (QList<int>{200, 200, 404, 400, 200, 200, 200}));
        QVERIFY(answers[0].body.contains("Das Quiz-Skript antwortet"));
        QVERIFY(answers[1].body.contains("Ihre Auswertung"));
        QVERIFY(answers[2].body.contains("Seite nicht gefunden"));
        QVERIFY(answers[3].body.contains("kein Pruvex-Quiz"));
        QVERIFY(answers[4].body.isEmpty());
        QVERIFY(answers[5].body.contains("Ihre Auswertung"));
        QVERIFY(answers[6].body.contains("An diese Adresse senden"));
        QVERIFY(client.closedWithin(2000));
        QCOMPARE(s.stored(), 2);
    }

    // stop() before run(), or while run() starts, ends run() at once.
    void stopsWhenAskedEarly_data()
    {
        QTest::addColumn<bool>("beforeRun");
        QTest::newRow("before run") << true;
        QTest::newRow("while starting") << false;
    }
    void stopsWhenAskedEarly()
    {
        QFETCH(bool, beforeRun);
        QTemporaryDir dir;
        ServerConfig config;
        config.port = 0;
        Store::Options o;
        o.databaseName = dir.filePath(QStringLiteral("db.sqlite"));
        Store store(o);
        QString error;
        QVERIFY2(store.open(&error), qPrintable(error));
        for (int round = 0; round < 20; ++round) {
            QuizServer server(config, store);
            QVERIFY(server.bind(&error) > 0);
            if (beforeRun)
                server.stop();
            auto running = std::async(std::launch::async, [&server] { server.run(); });
            if (!beforeRun)
                server.stop();
            if (running.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
                qFatal("run() did not return after stop() (round %d)", round);
        }
    }

    // A request whose head is in when the stop comes is still answered.
    void finishesARequestUnderWayWhenStopping()
    {
        RunningServer s;
        const QByteArray body = sampleBody();
        Peer participant("127.0.0.1", s.port);
        // "100 Continue" says the server has read the head.
        QVERIFY(participant.send(QByteArray(postOf(body)).replace("\r\n\r\n", "\r\nExpect: 100-continue\r\n\r\n").chopped(body.size())));
        QCOMPARE(participant.read(1, 5000).value(0).status, 100);
        s.server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QVERIFY(participant.send(body));
        const auto answers = participant.read(1, 5000);
        QCOMPARE(answers.value(0).status, 200);
        QVERIFY(answers[0].body.contains("Ihre Auswertung"));
        QCOMPARE(s.stored(), 1);
    }

    // SIGTERM as soon as the program has told its address ends it with 0.
    void theProgramEndsOnAnEarlySignal()
    {
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir dir;
            QProcess server;
            server.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                         {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), dir.path()});
            QVERIFY(server.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 10000);
            ::kill(pid_t(server.processId()), SIGTERM);
            QVERIFY2(server.waitForFinished(5000), "still running 5 s after SIGTERM");
            QCOMPARE(server.exitStatus(), QProcess::NormalExit);
            QCOMPARE(server.exitCode(), 0);
        }
    }
};

QTEST_MAIN(TestServerListener)
#include "tst_serverlistener.moc"
