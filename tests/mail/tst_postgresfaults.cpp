// pruvex-server on a PostgreSQL of its own that the test stops, starts and
// cuts off: while the database is away every post is answered 503 with
// Retry-After and stored nowhere; once it is back, or after its connections
// were dropped, posts are stored again without restarting pruvex-server.

#include "postgres.h"
#include "serverfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

using namespace ServerFixture;

namespace {

// Every post goes to this form path with kForm as its content type, the same path the server's own
// sample page posts to.
const char *const kPath = "/quiz/v13/quiz.php";
const char *const kForm = "application/x-www-form-urlencoded";

// tests/mail/postgres.sh with an action on dir; true when it succeeded.
bool postgres(const QString &action, const QString &dir)
{
    // Runs the script with the action and folder as its two arguments; the script's errors show in
    // the test's output. It succeeds only on a normal exit with status 0 within two minutes, so a
    // crash, a timeout or any nonzero status gives false.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(PRUVEX_POSTGRES_SCRIPT), {action, dir});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Builds one post body from the hidden fields of the sample page, plus an answer to Frage1 and the
// marker as LName. storedMarkers later finds each stored post by that LName.
std::string form(const QString &marker)
{
    const Fields page = hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false, 4711));
    return formBody(page + Fields{{QStringLiteral("Frage1"), QStringLiteral("2")}, {QStringLiteral("LName"), marker}}).toStdString();
}

} // namespace

// One PostgreSQL folder and one pruvex-server process, both started in initTestCase, serve both
// test slots. The database and its stored rows carry over from restartedDatabase into
// droppedConnections.
class TestPostgresFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void restartedDatabase();
    void droppedConnections();

private:
    // Posts from clients threads at once, each `each` forms marked
    // prefix-client-n; the markers by status.
    QMap<int, QStringList> postFrom(int clients, int each, const QString &prefix);
    QSet<QString> storedMarkers();

    // Holds the database folder and server.ini. It is removed with the object, after
    // cleanupTestCase has stopped the server and the database.
    QTemporaryDir m_dir;
    QString m_pgDir;
    TestPostgres m_pg;
    QProcess m_server;
    // Read from the server's first output line; it stays 0 until then.
    int m_port = 0;
    QString m_config;
};

void TestPostgresFaults::initTestCase()
{
    m_pgDir = m_dir.filePath(QStringLiteral("pg"));
    QVERIFY(postgres(QStringLiteral("start"), m_pgDir));
    m_pg = TestPostgres::find(m_pgDir);
    // find reports port 0 when no usable PostgreSQL is there, and the whole case is then skipped
    // with the reason held in absent.
    if (m_pg.port == 0)
        QSKIP(qPrintable(m_pg.absent));
    m_config = m_dir.filePath(QStringLiteral("server.ini"));
    QFile ini(m_config);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The database section points the server at the test PostgreSQL by its port, with the password
    // given as a file path rather than inline.
    ini.write(QStringLiteral("[server]\nthreads=4\n[limits]\nposts_per_minute=0\n"
                             "[database]\ndriver=postgresql\nhost=127.0.0.1\nport=%1\nname=pruvex\nuser=pruvex\npassword_file=%2\n")
                  .arg(m_pg.port)
                  .arg(m_pg.passwordFile)
                  .toUtf8());
    ini.close();
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Listening on port 0 leaves the choice of port to the system; the server's first line of
    // output names the port it got.
    m_server.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                   {QStringLiteral("--config"), m_config, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(m_server.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    // Waits in 100 ms steps, for at most 20 seconds, until a whole line can be read, and stops
    // early if the server exits.
    while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
        m_server.waitForReadyRead(100);
    m_port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(QString::fromUtf8(m_server.readLine())).captured(1).toInt();
    QVERIFY(m_port > 0);
}

void TestPostgresFaults::cleanupTestCase()
{
    // SIGTERM first, so the server can shut down by itself; a server still running after 20
    // seconds is killed.
    if (m_server.state() == QProcess::Running) {
        ::kill(pid_t(m_server.processId()), SIGTERM);
        if (!m_server.waitForFinished(20000))
            m_server.kill();
    }
    // The database is stopped only when initTestCase got as far as naming its folder. The script's
    // result is ignored here.
    if (!m_pgDir.isEmpty())
        postgres(QStringLiteral("stop"), m_pgDir);
}

// Each thread has its own client and posts its forms one after another, so at most `clients` posts
// are in flight at once. With 4 clients and 3 each, the markers run from prefix-0-0 to prefix-3-2,
// twelve in all, and the whole call returns only after every thread has joined.
QMap<int, QStringList> TestPostgresFaults::postFrom(int clients, int each, const QString &prefix)
{
    QMap<int, QStringList> byStatus;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", m_port);
            // A post that gets no answer within 20 seconds fails and is filed under status 0.
            client.set_read_timeout(20, 0);
            for (int n = 0; n < each; ++n) {
                const QString marker = QStringLiteral("%1-%2-%3").arg(prefix).arg(c).arg(n);
                const auto r = client.Post(kPath, form(marker), kForm);
                // byStatus is shared by all threads, so the lock is taken before the response is
                // read and the marker is filed.
                std::lock_guard lock(mutex);
                // A refused or timed-out post has no response and counts as 0. A 503 without
                // Retry-After is filed under -503 instead, so a test that expects only the key 503
                // fails on it.
                const int status = r ? r->status : 0;
                // A 503 says when to come back.
                byStatus[status == 503 && r->get_header_value("Retry-After").empty() ? -503 : status] << marker;
            }
        });
    for (auto &t : threads)
        t.join();
    return byStatus;
}

// Runs pruvex-server a second time, in its results mode with the same config, and collects the
// LName of each stored row's address from the JSON it prints.
QSet<QString> TestPostgresFaults::storedMarkers()
{
    QProcess p;
    p.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
            {QStringLiteral("results"), QStringLiteral("--config"), m_config, QStringLiteral("--format"), QStringLiteral("json")});
    // Waits at most 20 seconds for the results. Output that is not a JSON array gives no rows, and
    // so an empty set.
    p.waitForFinished(20000);
    QSet<QString> markers;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        const QString marker = row.toObject().value(QStringLiteral("address")).toObject().value(QStringLiteral("LName")).toString();
        // A marker seen before is added once more as "twice: marker", which restartedDatabase
        // rejects. A marker stored three times still adds only that one entry.
        if (markers.contains(marker))
            markers << QStringLiteral("twice: ") + marker;
        markers << marker;
    }
    return markers;
}

void TestPostgresFaults::restartedDatabase()
{
    // Twelve posts (4 clients × 3) must all be stored while the database is up.
    QMap<int, QStringList> before = postFrom(4, 3, QStringLiteral("before"));
    QCOMPARE(before.value(200).size(), 12);

    // halt stops the database while pruvex-server keeps running.
    QVERIFY(postgres(QStringLiteral("halt"), m_pgDir));
    QElapsedTimer timer;
    timer.start();
    // Twenty posts while the database is away. Each must be a 503 with Retry-After, because a
    // missing header or any other status adds a second key.
    const QMap<int, QStringList> away = postFrom(4, 5, QStringLiteral("away"));
    QCOMPARE(away.keys(), QList<int>{503});
    // Answered without waiting for time-outs.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));

    // resume brings the database back without restarting pruvex-server.
    QVERIFY(postgres(QStringLiteral("resume"), m_pgDir));
    // The back-off may turn away the first posts; then every one is stored.
    httplib::Client probe("127.0.0.1", m_port);
    // One probe post every 100 ms, for at most 20 seconds, until one is stored. The probes' own
    // back-n markers are not checked afterwards.
    QDeadlineTimer deadline(20000);
    int status = 0;
    for (int n = 0; status != 200 && !deadline.hasExpired(); ++n) {
        const auto r = probe.Post(kPath, form(QStringLiteral("back-%1").arg(n)), kForm);
        status = r ? r->status : 0;
        if (status != 200)
            QTest::qWait(100);
    }
    QCOMPARE(status, 200);
    // Forty posts once the server answers again, and each must be a 200.
    const QMap<int, QStringList> after = postFrom(4, 10, QStringLiteral("after"));
    QCOMPARE(after.keys(), QList<int>{200});

    const QSet<QString> stored = storedMarkers();
    // The stored rows must hold every accepted marker from before and after, none of the markers
    // posted while the database was away, and no marker twice.
    for (const QString &m : before.value(200) + after.value(200))
        QVERIFY2(stored.contains(m), qPrintable(m));
    for (const QString &m : away.value(503))
        QVERIFY2(!stored.contains(m), qPrintable(m));
    for (const QString &m : stored)
        QVERIFY2(!m.startsWith(QLatin1String("twice")), qPrintable(m));
}

// Every connection of the server cut while the database stays up: the
// next posts are stored on new connections, none is turned away.
void TestPostgresFaults::droppedConnections()
{
    // Twelve stored posts first, so that the server has open connections to cut.
    QCOMPARE(postFrom(4, 3, QStringLiteral("warm")).keys(), QList<int>{200});
    {
        // A separate connection named admin, logged in as the server's own user. removeDatabase
        // below can drop it by that name only once db and q have left this block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_pg.port);
        db.setDatabaseName(QStringLiteral("pruvex"));
        db.setUserName(QStringLiteral("pruvex"));
        db.setPassword(testPostgresPassword(m_pg));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Terminates every backend on database pruvex except the one running this query. The count
        // must be above 0, so at least one other connection was cut.
        QVERIFY(q.exec(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                      " WHERE datname = 'pruvex' AND pid <> pg_backend_pid()")));
        QVERIFY(q.next() && q.value(0).toInt() > 0);
    }
    // Called after the block has closed, so no QSqlDatabase or QSqlQuery still uses the
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    // Twenty posts right after the cut. Any 503 or failed post adds a key beside 200.
    const QMap<int, QStringList> after = postFrom(4, 5, QStringLiteral("cut"));
    QCOMPARE(after.keys(), QList<int>{200});
    const QSet<QString> stored = storedMarkers();
    for (const QString &m : after.value(200))
        QVERIFY2(stored.contains(m), qPrintable(m));
}

QTEST_GUILESS_MAIN(TestPostgresFaults)
#include "tst_postgresfaults.moc"
