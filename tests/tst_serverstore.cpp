// What the quiz server keeps and how: forms with texts a database may refuse
// (a NUL, broken UTF-8, huge numbers) answered 400 or stored, never 5xx, on
// SQLite and (as tst_serverstore_postgresql) on PostgreSQL; the data folder
// and the database files private under umask 022; every acknowledged
// submission on disk exactly once after kill -9.

#include "handoff.h"
#include "serverfixtures.h"
#include "serverrunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <httplib.h>
#include <csignal>
#include <sys/stat.h>
#include <thread>

using namespace ServerFixture;

namespace {

const char *const kPath = "/quiz/v13/quiz.php";
const char *const kForm = "application/x-www-form-urlencoded";

Fields sampleForm()
{
    return hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false, 4711)) +
           Fields{{QStringLiteral("Frage1"), QStringLiteral("2")},
                  {QStringLiteral("Frage3_0"), QStringLiteral("München")},
                  {QStringLiteral("LName"), QStringLiteral("Muster")},
                  {QStringLiteral("LEMAIL"), QStringLiteral("a@example.org")}};
}

// The body with field name's value replaced by raw (already percent-encoded
// bytes as they go over the wire); added when the form has no such field.
QByteArray withRaw(const Fields &fields, const QString &name, const QByteArray &raw)
{
    Fields rest = fields;
    rest.removeIf([&](const auto &f) { return f.first == name; });
    QByteArray body = formBody(rest);
    return body + '&' + name.toUtf8().toPercentEncoding() + '=' + raw;
}

bool onPostgres()
{
    return !qEnvironmentVariableIsEmpty("PRUVEX_TEST_POSTGRES");
}

int mode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// pruvex-server as a program on a free port, in a data folder of the test.
class Program
{
public:
    bool start(const QString &dataDir, const QStringList &extra = {})
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), dataDir} + extra);
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        const QString address = QString::fromUtf8(m_process.readLine()).trimmed();
        port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(address).captured(1).toInt();
        return port > 0;
    }
    ~Program()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QProcess m_process;
    int port = 0;
};

// The rows `pruvex-server results` reads from dataDir.
QJsonArray results(const QString &dataDir)
{
    QProcess p;
    p.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
            {QStringLiteral("results"), QStringLiteral("--data"), dataDir, QStringLiteral("--format"), QStringLiteral("json")});
    p.waitForFinished(20000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

} // namespace

class TestServerStore : public QObject
{
    Q_OBJECT

private slots:
    // Texts that one database holds and another refuses, numbers past
    // every range, bytes that are no text: stored as they can be held, or
    // refused with 400, and never a 5xx.
    void nastyForms_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("storedName"); // LName as kept, for 200 (null: not compared)
        QTest::newRow("NUL in the name") << "LName" << QByteArray("Anna%00Muster") << 200 << u"Anna\uFFFDMuster"_qs;
        QTest::newRow("NUL alone") << "LName" << QByteArray("%00") << 200 << u"\uFFFD"_qs;
        QTest::newRow("NUL in the subject") << "subject" << QByteArray("Quiz%00") << 200 << "Muster";
        QTest::newRow("NUL in an answer") << "Frage3_0" << QByteArray("M%00nchen") << 200 << "Muster";
        QTest::newRow("NUL in a question text") << "beschrFrage0" << QByteArray("Welcher%00Fluss") << 200 << "Muster";
        QTest::newRow("NUL in the mail address") << "LEMAIL" << QByteArray("a%00@example.org") << 200 << "Muster";
        QTest::newRow("NUL in the recipients")
            << "admin" << Handoff::scrambledBase64(QStringLiteral("lehrer%1@schule.example").arg(QChar(0))).toUtf8().toPercentEncoding()
            << 200 << "Muster";
        QTest::newRow("overlong NUL") << "LName" << QByteArray("%C0%80") << 200 << u"\uFFFD\uFFFD"_qs;
        QTest::newRow("encoded surrogate") << "LName" << QByteArray("%ED%A0%80x") << 200 << u"\uFFFD\uFFFD\uFFFDx"_qs;
        QTest::newRow("beyond U+10FFFF") << "LName" << QByteArray("%F4%90%80%80") << 200 << u"\uFFFD\uFFFD\uFFFD\uFFFD"_qs;
        QTest::newRow("cut UTF-8") << "LName" << QByteArray("%C3") << 200 << u"\uFFFD"_qs;
        QTest::newRow("control characters") << "LName" << QByteArray("%01%1B%7F") << 200 << u"\u0001\u001B\u007F"_qs;
        QTest::newRow("broken escapes") << "LName" << QByteArray("%zz%%4") << 200 << QString();
        QTest::newRow("long name") << "LName" << QByteArray(100000, 'x') << 200 << QString(100000, QLatin1Char('x'));
        QTest::newRow("huge form id") << "formid" << QByteArray("99999999999999999999") << 400 << "";
        QTest::newRow("negative form id") << "formid" << QByteArray("-1") << 400 << "";
        QTest::newRow("form id beyond int") << "formid" << QByteArray("4294967296") << 400 << "";
        QTest::newRow("huge question count") << "questioncount" << QByteArray("18446744073709551617") << 400 << "";
        QTest::newRow("huge option count") << "countFrage0" << QByteArray("99999999999") << 400 << "";
        QTest::newRow("huge chosen option") << "Frage1" << QByteArray("99999999999999") << 400 << "";
        QTest::newRow("NUL in the form id") << "formid" << QByteArray("47%0011") << 400 << "";
        QTest::newRow("NUL in a field name") << "Frage3_0%00" << QByteArray("x") << 200 << "Muster";
    }

    void nastyForms()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QString, storedName);
        RunningServer s([](ServerConfig &c) { c.postsPerMinute = 0; });
        auto c = s.client();
        const auto r = c.Post(kPath, withRaw(sampleForm(), field, raw).toStdString(), kForm);
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QString error;
        const QList<Store::Row> rows = s.store->submissions(QString(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), status == 200 ? 1 : 0);
        if (status == 200) {
            if (!storedName.isNull())
                QCOMPARE(rows[0].address.value(QStringLiteral("LName")).toString(), storedName);
            // No NUL comes back from any stored text.
            const QByteArray all = QJsonDocument(rows[0].questions).toJson() + QJsonDocument(rows[0].address).toJson() +
                                   rows[0].subject.toUtf8();
            QVERIFY(!all.contains("\\u0000") && !all.contains('\0'));
        } else {
            QVERIFY(QString::fromStdString(r->body).contains(QStringLiteral("Fehlerhaftes Quiz-Formular")));
        }
    }

    // A windows-1252 page writes characters as "&#N;": "&#0;" is a NUL too.
    void nulAsReferenceOnALatinPage()
    {
        RunningServer s([](ServerConfig &c) { c.postsPerMinute = 0; });
        auto c = s.client();
        const Fields latin = hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false, 4711, false)) +
                             Fields{{QStringLiteral("Frage1"), QStringLiteral("2")}};
        const auto r = c.Post(kPath, withRaw(latin, QStringLiteral("LName"), "Anna%26%230%3BMuster").toStdString(), kForm);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QString error;
        QCOMPARE(s.store->submissions(QString(), &error).value(0).address.value(QStringLiteral("LName")).toString(),
                 u"Anna\uFFFDMuster"_qs);
    }

    // A long address from a trusted proxy's X-Forwarded-For is kept for the
    // captcha and the post limit without the database refusing it.
    void longForwardedAddress()
    {
        // The post carries no code: only the address is under test here.
        RunningServer s([](ServerConfig &c) {
            c.trustedProxies = {QStringLiteral("127.0.0.1")};
            c.captchaRequired = ServerConfig::CaptchaRequired::Never;
        });
        auto c = s.client();
        const httplib::Headers hop = {{"X-Forwarded-For", std::string(300, 'a')}};
        const auto picture = c.Get("/quiz/v13/captcha_img.php?id=4711", hop);
        QVERIFY(picture);
        QCOMPARE(picture->status, 200);
        QCOMPARE(c.Post(kPath, hop, formBody(sampleForm()).toStdString(), kForm)->status, 200);
    }

    // Random damage to a valid form from a fixed seed: each answer is below
    // 500, and a submission is stored exactly when the answer is 200.
    void randomlyDamagedForms()
    {
        RunningServer s([](ServerConfig &c) { c.postsPerMinute = 0; });
        auto c = s.client();
        const QByteArray valid = formBody(sampleForm());
        const QList<QByteArray> tokens = {"%00", "%FF", "%ED%A0%80", "%C0%80", "%26%230%3B", "&", "=", "%", "+",
                                          "99999999999999999999", "%F0%9F%98%80", "&LName=%00", "&formid=1"};
        QRandomGenerator random(20261213);
        int stored = 0;
        QMap<int, int> statuses;
        for (int i = 0; i < 400; ++i) {
            QByteArray body = valid;
            const int steps = 1 + int(random.bounded(3));
            for (int k = 0; k < steps; ++k) {
                const int at = int(random.bounded(body.size()));
                switch (random.bounded(4)) {
                case 0:
                    body[at] = char(random.bounded(256));
                    break;
                case 1:
                    body.insert(at, tokens[random.bounded(tokens.size())]);
                    break;
                case 2:
                    body.remove(at, int(random.bounded(1, 40)));
                    break;
                default:
                    body.insert(at, body.mid(int(random.bounded(body.size())), int(random.bounded(1, 40))));
                    break;
                }
            }
            const auto r = c.Post(kPath, body.toStdString(), kForm);
            QVERIFY2(r, qPrintable(QStringLiteral("no answer to #%1").arg(i)));
            ++statuses[r->status];
            QVERIFY2(r->status < 500, qPrintable(QStringLiteral("#%1: %2 for %3").arg(i).arg(r->status).arg(QString::fromLatin1(body))));
            if (r->status == 200)
                ++stored;
            QCOMPARE(s.stored(), stored);
        }
        // The damage is mixed: some forms still pass, most are refused.
        QVERIFY2(statuses.value(200) > 0 && statuses.value(400) > 0, qPrintable(QString::number(statuses.value(200))));
    }

    // Posts at once are all acknowledged and stored, on a database that
    // syncs every commit and keeps its write-ahead log.
    void durableCommits()
    {
        if (onPostgres())
            QSKIP("the SQLite store's commits");
        RunningServer s([](ServerConfig &c) { c.postsPerMinute = 0; });
        const std::string body = formBody(sampleForm()).toStdString();
        std::atomic<int> ok{0};
        std::vector<std::thread> clients;
        for (int t = 0; t < 8; ++t)
            clients.emplace_back([&] {
                auto c = s.client();
                for (int n = 0; n < 4; ++n) {
                    const auto r = c.Post(kPath, body, kForm);
                    ok += r && r->status == 200;
                }
            });
        for (auto &t : clients)
            t.join();
        QCOMPARE(ok.load(), 32);
        QCOMPARE(s.stored(), 32);
        QSqlQuery q(s.store->connection());
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    }

    // Under umask 022 the data folder is made 0700 and the database files
    // 0600; an older database file left readable is closed up; a folder
    // others may write to is refused.
    void privateFiles()
    {
        if (onPostgres())
            QSKIP("files of the SQLite store");
        QTemporaryDir dir;
        const mode_t old = ::umask(022);
        const QString data = dir.filePath(QStringLiteral("neu/server"));
        {
            Program p;
            QVERIFY(p.start(data));
            httplib::Client c("127.0.0.1", p.port);
            QCOMPARE(c.Post(kPath, formBody(sampleForm()).toStdString(), kForm)->status, 200);
            QCOMPARE(mode(data), 0700);
            for (const char *suffix : {"", "-wal", "-shm"}) {
                const QString file = data + QStringLiteral("/pruvex-server.sqlite") + QLatin1String(suffix);
                QVERIFY2(QFile::exists(file), qPrintable(file));
                QCOMPARE(mode(file), 0600);
            }
        }
        // An existing database and its log, readable by all.
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(::chmod(QFile::encodeName(data + QStringLiteral("/pruvex-server.sqlite") + QLatin1String(suffix)).constData(), 0644) == 0);
        {
            Program p;
            QVERIFY(p.start(data));
            for (const char *suffix : {"", "-wal", "-shm"})
                QCOMPARE(mode(data + QStringLiteral("/pruvex-server.sqlite") + QLatin1String(suffix)), 0600);
        }
        QCOMPARE(results(data).size(), 1);

        for (const int unsafe : {0770, 0702, 0777}) {
            QVERIFY(::chmod(QFile::encodeName(data).constData(), mode_t(unsafe)) == 0);
            QProcess p;
            p.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                    {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), data});
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitCode(), 1);
            const QString message = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(message.contains(QStringLiteral("dürfen dort schreiben")), qPrintable(message));
            QVERIFY(p.readAllStandardOutput().isEmpty());
        }
        ::umask(old);
    }

    // Four clients post while the server is killed: every submission whose
    // page came back is stored exactly once.
    void acknowledgedSurviveKill()
    {
        if (onPostgres())
            QSKIP("the SQLite store's commits");
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QSet<QString> acknowledged;
        for (int round = 0; round < 3; ++round) {
            Program p;
            QVERIFY(p.start(data, {QStringLiteral("--config"), configWithoutLimit(dir)}));
            std::atomic<int> acks{0};
            std::mutex mutex;
            std::vector<std::thread> clients;
            for (int t = 0; t < 4; ++t)
                clients.emplace_back([&, t] {
                    httplib::Client c("127.0.0.1", p.port);
                    c.set_read_timeout(10, 0);
                    // Each client ends when the killed server stops answering.
                    for (int n = 0; n < 5000; ++n) {
                        const QString marker = QStringLiteral("r%1-c%2-n%3").arg(round).arg(t).arg(n);
                        const auto r = c.Post(kPath, formBody(with(sampleForm(), {{QStringLiteral("LName"), marker}})).toStdString(), kForm);
                        if (!r)
                            return;
                        if (r->status == 200) {
                            std::lock_guard lock(mutex);
                            acknowledged << marker;
                            ++acks;
                        }
                    }
                });
            QDeadlineTimer enough(20000);
            while (acks < 100 && !enough.hasExpired())
                QThread::msleep(5);
            ::kill(pid_t(p.m_process.processId()), SIGKILL);
            for (auto &t : clients)
                t.join();
            QVERIFY(acks >= 100);
        }
        QMap<QString, int> count;
        for (const QJsonValue &row : results(data))
            ++count[row.toObject().value(QStringLiteral("address")).toObject().value(QStringLiteral("LName")).toString()];
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        for (const QString &marker : std::as_const(acknowledged))
            QVERIFY2(count.contains(marker), qPrintable(marker));
    }

private:
    static QString configWithoutLimit(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("server.ini"));
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("[limits]\nposts_per_minute=0\n");
        return path;
    }
};

QTEST_MAIN(TestServerStore)
#include "tst_serverstore.moc"
