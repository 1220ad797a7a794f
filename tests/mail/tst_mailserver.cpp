// pruvex-server itself with mail and with PostgreSQL: the program started
// with a configuration file, forms posted over HTTP, mails read from a real
// SMTP server, and two server processes on one PostgreSQL database.

#include "handoff.h"
#include "mailqueue.h"
#include "postgres.h"
#include "serverfixtures.h"
#include "serverrunner.h"
#include "smtpsink.h"
#include "store.h"
#include "submission.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ServerFixture;

namespace {

const std::string kForm = "application/x-www-form-urlencoded";

// One pruvex-server process on a free loopback port.
class ServerProcess
{
public:
    bool start(const QString &config, const QString &dataDir)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                        {QStringLiteral("--config"), config, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--data"), dataDir});
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && timer.elapsed() < 20000)
            m_process.waitForReadyRead(100);
        const QString address = QString::fromUtf8(m_process.readLine()).trimmed();
        port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(address).captured(1).toInt();
        if (port <= 0)
            qWarning("pruvex-server: %s", m_process.readAllStandardError().constData());
        return port > 0;
    }
    // Stops with SIGTERM; returns what the server wrote to standard error.
    QByteArray stop()
    {
        if (m_process.state() == QProcess::Running) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(20000))
                m_process.kill();
        }
        m_log += m_process.readAllStandardError();
        return m_log;
    }
    ~ServerProcess() { stop(); }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20, 0);
        return c;
    }

    int port = 0;

private:
    QProcess m_process;
    QByteArray m_log;
};

QByteArray results(const QString &config, const QString &dataDir)
{
    QProcess p;
    p.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"), {QStringLiteral("results"), QStringLiteral("--config"), config,
                                                               QStringLiteral("--data"), dataDir, QStringLiteral("--format"),
                                                               QStringLiteral("json")});
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

Fields quizForm(const QString &admin, int formId = 4711, bool captcha = false)
{
    const Fields page = hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), captcha, formId));
    return with(page, {{QStringLiteral("admin"), Handoff::scrambledBase64(Handoff::encodeText(admin))},
                       {QStringLiteral("Frage1"), QStringLiteral("2")},
                       {QStringLiteral("Frage3_0"), u"München"_qs},
                       {QStringLiteral("LName"), QStringLiteral("Muster")},
                       {QStringLiteral("LEMAIL"), QStringLiteral("anna@familie.example")}});
}

httplib::Result post(httplib::Client &c, const Fields &fields, const httplib::Headers &headers = {})
{
    return c.Post("/quiz/v13/quiz.php", headers, formBody(fields).toStdString(), kForm.c_str());
}

// One form posted over a socket bound to a loopback address of its own
// (127.0.0.x), so that the server sees a client of that address. The
// answer's status, or 0.
int postFrom(const char *source, int port, const QByteArray &body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in from{};
    from.sin_family = AF_INET;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, source, &from.sin_addr) != 1 || ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr) != 1)
        return 0;
    const timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
        return 0;
    const QByteArray request = "POST /quiz/v13/quiz.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return 0;
        sent += n;
    }
    // The whole answer, up to the server's close; a megabyte at most.
    QByteArray answer;
    char buffer[4096];
    while (answer.size() < 1024 * 1024) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

QString mailStateOf(const QByteArray &json, int index)
{
    return QJsonDocument::fromJson(json).array().at(index).toObject().value(QStringLiteral("mail")).toObject().value(
        QStringLiteral("state")).toString();
}

// The detail of the last delivery attempt of that row's mail.
QString mailDetailOf(const QByteArray &json, int index)
{
    return QJsonDocument::fromJson(json).array().at(index).toObject().value(QStringLiteral("mail")).toObject().value(
        QStringLiteral("detail")).toString();
}

} // namespace

class TestMailServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mailsTheResultSafely();
    void withoutAListNoMail();
    void hungThenDeadMailServer();
    void twoProcessesOnPostgres();
    void postLimitSharedOnPostgres();
    void recipientFlood();

private:
    QString writeConfig(const QString &text);
    QString mailSection(int port, const QString &extra = QString()) const;
    // [database] for a fresh database on the test PostgreSQL; empty, with
    // the reason in *database, when it cannot be made.
    QString postgresSection(const TestPostgres &pg, QString *database) const;

    QTemporaryDir m_dir;
    int m_configs = 0;
};

void TestMailServer::initTestCase()
{
    if (SmtpSink::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
}

QString TestMailServer::writeConfig(const QString &text)
{
    const QString path = m_dir.filePath(QStringLiteral("server%1.ini").arg(++m_configs));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

QString TestMailServer::mailSection(int port, const QString &extra) const
{
    return QStringLiteral("[mail]\nhost=127.0.0.1\nport=%1\nsecurity=none\nfrom=Pruvex Quiz <quiz@schule.example>\n"
                          "allowed_recipients=lehrer@schule.example, @gymnasium.example\n%2")
        .arg(port)
        .arg(extra);
}

QString TestMailServer::postgresSection(const TestPostgres &pg, QString *database) const
{
    QString error;
    *database = createTestDatabase(pg, &error);
    if (!error.isEmpty()) {
        *database = error;
        return QString();
    }
    return QStringLiteral("[database]\ndriver=postgresql\nhost=127.0.0.1\nport=%1\nname=%2\nuser=pruvex\npassword_file=%3\n")
        .arg(pg.port)
        .arg(*database, pg.passwordFile);
}

// Allowed, refused and mixed recipients, and header injection through the
// subject, the names and LEMAIL, through the whole server.
void TestMailServer::mailsTheResultSafely()
{
    SmtpSink sink;
    QVERIFY(sink.start());
    QTemporaryDir data;
    const QString config = writeConfig(mailSection(sink.port()));
    ServerProcess server;
    QVERIFY(server.start(config, data.path()));
    httplib::Client c = server.client();

    const auto check = c.Get("/quiz/v13/quiz.php?action=checkurl");
    QVERIFY(check);
    QVERIFY(QString::fromStdString(check->body).contains(u"eingerichtet: Mails an die erlaubten Empfänger"_qs));

    const QString injection = QStringLiteral("\r\nBcc: opfer@evil.example\r\n");
    const Fields mixed = with(quizForm(QStringLiteral("lehrer@schule.example; spam@evil.example, 2@gymnasium.example")),
                              {{QStringLiteral("subject"), u"Erdkunde Ü"_qs + injection + QStringLiteral("Spam")},
                               {QStringLiteral("LName"), u"Müller"_qs + injection},
                               {QStringLiteral("LVorname"), u"Ännchen Ελένη"_qs}});
    QCOMPARE(post(c, mixed)->status, 200);
    const Fields refused = quizForm(QStringLiteral("spam@evil.example"), 4712);
    QCOMPARE(post(c, refused)->status, 200);
    const Fields badReplyTo = with(quizForm(QStringLiteral("lehrer@schule.example"), 4713),
                                   {{QStringLiteral("LEMAIL"), QStringLiteral("anna@familie.example") + injection}});
    QCOMPARE(post(c, badReplyTo)->status, 200);

    QVERIFY(sink.waitForMessages(2));
    // Once the server has stopped no further mail can come; the mail states
    // below say that none was left waiting.
    const QByteArray log = server.stop();
    const QList<QJsonObject> messages = sink.messages();
    QCOMPARE(messages.size(), 2);
    const QJsonObject first = messages.at(0);
    QCOMPARE(first.value("rcpt_tos").toArray(), (QJsonArray{"lehrer@schule.example", "2@gymnasium.example"}));
    QCOMPARE(first.value("defects").toArray(), QJsonArray());
    QCOMPARE(SmtpSink::headerNames(first), (QStringList{"Date", "From", "To", "Reply-To", "Subject", "Message-ID", "MIME-Version",
                                                        "Content-Type", "Content-Transfer-Encoding"}));
    QCOMPARE(SmtpSink::header(first, "Subject"), QStringList{u"Erdkunde Ü Bcc: opfer@evil.example Spam"_qs});
    QCOMPARE(SmtpSink::header(first, "From"), QStringList{"Pruvex Quiz <quiz@schule.example>"});
    QCOMPARE(SmtpSink::header(first, "Reply-To"),
             // The name is cut to one encoded word (45 bytes); the text has it whole.
             QStringList{u"\"Ännchen Ελένη Müller Bcc: opfer@evil.e\" <anna@familie.example>"_qs});
    const QString body = first.value("body").toString();
    QVERIFY2(body.contains(QLatin1String("Formular: 4711\n")), qPrintable(body));
    QVERIFY2(body.contains(u"Antwort: München\n"_qs), qPrintable(body));
    QVERIFY2(body.contains(u"Vorname: Ännchen Ελένη\nName: Müller Bcc: opfer@evil.example\n"_qs), qPrintable(body));
    const QJsonObject second = messages.at(1);
    QCOMPARE(second.value("rcpt_tos").toArray(), QJsonArray{"lehrer@schule.example"});
    QVERIFY2(SmtpSink::header(second, "Reply-To").isEmpty(), "LEMAIL with a line break is no address");
    QVERIFY(!SmtpSink::headerNames(second).contains(QLatin1String("Bcc"), Qt::CaseInsensitive));

    QVERIFY2(log.contains(u"Formular 4711: Empfänger spam@evil.example ist nicht erlaubt"_qs.toUtf8()), log.constData());
    QVERIFY2(log.contains(u"Formular 4712: Empfänger spam@evil.example ist nicht erlaubt"_qs.toUtf8()), log.constData());
    const QByteArray json = results(config, data.path());
    QCOMPARE(mailStateOf(json, 0), QStringLiteral("sent"));
    QCOMPARE(mailStateOf(json, 1), QStringLiteral("refused"));
    QCOMPARE(mailStateOf(json, 2), QStringLiteral("sent"));
}

void TestMailServer::withoutAListNoMail()
{
    SmtpSink sink;
    QVERIFY(sink.start());
    QTemporaryDir data;
    const QString config = writeConfig(QStringLiteral("[mail]\nhost=127.0.0.1\nport=%1\nfrom=quiz@schule.example\n").arg(sink.port()));
    ServerProcess server;
    QVERIFY(server.start(config, data.path()));
    httplib::Client c = server.client();
    const auto check = c.Get("/quiz/v13/quiz.php?action=checkurl");
    QVERIFY(QString::fromStdString(check->body).contains(u"keine erlaubten Empfänger eingetragen"_qs));
    QCOMPARE(post(c, quizForm(QStringLiteral("lehrer@schule.example")))->status, 200);
    // "none": the mail was never queued, and the stopped server sends nothing more.
    server.stop();
    QCOMPARE(mailStateOf(results(config, data.path()), 0), QStringLiteral("none"));
    QCOMPARE(sink.messages().size(), 0);
}

// A mail server that takes the connection and never answers, then none at
// all, then a working one on the same port: the result page comes at once
// every time, and the mail goes out once the server is there.
void TestMailServer::hungThenDeadMailServer()
{
    SmtpSink hung;
    QVERIFY(hung.start({"--silent"}));
    const int port = hung.port();
    QTemporaryDir data;
    const QString config = writeConfig(mailSection(port, QStringLiteral("retry_first_seconds=1\n")));
    ServerProcess server;
    QVERIFY(server.start(config, data.path()));
    httplib::Client c = server.client();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(post(c, quizForm(QStringLiteral("lehrer@schule.example")))->status, 200);
    QCOMPARE(post(c, quizForm(QStringLiteral("lehrer@schule.example"), 4712))->status, 200);
    // The mail's time-out is 30 s; the pages must not wait for it.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The mail thread hangs on the silent server, then finds no server at all.
    QVERIFY(hung.waitForConnections(1));
    hung.stop();
    QTRY_VERIFY_WITH_TIMEOUT(mailDetailOf(results(config, data.path()), 0).contains(QLatin1String("connect to"), Qt::CaseInsensitive), 20000);
    SmtpSink sink;
    QVERIFY(sink.start({"--port", QString::number(port)}));
    QVERIFY(sink.waitForMessages(2, 30000));
    // Stopped, the server sends nothing more: each mail came once.
    server.stop();
    QCOMPARE(sink.messages().size(), 2);
    const QByteArray json = results(config, data.path());
    QCOMPARE(mailStateOf(json, 0), QStringLiteral("sent"));
    QCOMPARE(mailStateOf(json, 1), QStringLiteral("sent"));
}

// section: [database] for a fresh database; skips without PostgreSQL.
#define NEEDS_POSTGRES(pg, section, database)                                                                          \
    if (pg.port == 0)                                                                                                  \
        QSKIP(qPrintable(pg.absent));                                                                                  \
    const QString section = postgresSection(pg, &database);                                                            \
    QVERIFY2(!section.isEmpty(), qPrintable(database))

// Two server processes on one PostgreSQL database: the captcha picture from
// one and the form to the other; mails queued by both, each sent once.
void TestMailServer::twoProcessesOnPostgres()
{
    const TestPostgres pg = TestPostgres::find();
    QString database;
    NEEDS_POSTGRES(pg, section, database);
    SmtpSink sink;
    QVERIFY(sink.start());
    const QString config = writeConfig(section + mailSection(sink.port()));
    QTemporaryDir dataA, dataB;
    ServerProcess a, b;
    QVERIFY(a.start(config, dataA.path()));
    QVERIFY(b.start(config, dataB.path()));
    httplib::Client ca = a.client();
    httplib::Client cb = b.client();

    // The picture from A ...
    const auto picture = ca.Get("/quiz/v13/captcha_img.php?id=5150");
    QVERIFY(picture);
    QCOMPARE(picture->status, 200);
    const std::string setCookie = picture->get_header_value("Set-Cookie");
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    QVERIFY(!cookie.empty());
    QString code;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("peek"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(pg.port);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("pruvex"));
        db.setPassword(testPostgresPassword(pg));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT code FROM captchas WHERE form_id = '5150' ORDER BY id DESC LIMIT 1")) && q.next());
        code = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    // ... the form to B.
    const Fields withCaptcha = with(quizForm(QStringLiteral("lehrer@schule.example"), 5150, true),
                                    {{QStringLiteral("captcha_input"), code.toLower()}});
    const auto sent = post(cb, withCaptcha, {{"Cookie", cookie}});
    QVERIFY(sent);
    QCOMPARE(sent->status, 200);
    // Used up for A as well.
    QCOMPARE(post(ca, withCaptcha, {{"Cookie", cookie}})->status, 403);

    constexpr int perServer = 10;
    for (int i = 0; i < perServer; ++i) {
        QCOMPARE(post(ca, quizForm(QStringLiteral("lehrer@schule.example"), 6000 + i))->status, 200);
        QCOMPARE(post(cb, quizForm(QStringLiteral("lehrer@schule.example"), 7000 + i))->status, 200);
    }
    QVERIFY(sink.waitForMessages(2 * perServer + 1, 30000));
    // Once both have stopped no further mail can come.
    a.stop();
    b.stop();
    QStringList forms;
    for (const QJsonObject &m : sink.messages())
        forms << m.value("body").toString().section(QLatin1String("Formular: "), 1).section(QLatin1Char('\n'), 0, 0);
    forms.sort();
    QStringList expected{QStringLiteral("5150")};
    for (int i = 0; i < perServer; ++i)
        expected << QString::number(6000 + i) << QString::number(7000 + i);
    expected.sort();
    QCOMPARE(forms, expected);
    const QJsonArray rows = QJsonDocument::fromJson(results(config, dataA.path())).array();
    QCOMPARE(rows.size(), 2 * perServer + 1);
    for (const QJsonValue &r : rows)
        QCOMPARE(r.toObject().value("mail").toObject().value("state").toString(), QStringLiteral("sent"));
}

// The posts of one address are counted for both processes together; they
// share the server secret, from which the addresses' hashes are salted.
void TestMailServer::postLimitSharedOnPostgres()
{
    const TestPostgres pg = TestPostgres::find();
    QString database;
    NEEDS_POSTGRES(pg, section, database);
    const QString config = writeConfig(section + QStringLiteral("[limits]\nposts_per_minute=4\n"));
    QTemporaryDir dataA, dataB;
    ServerProcess a, b;
    QVERIFY(a.start(config, dataA.path()));
    QVERIFY(QFile::copy(dataA.filePath(QStringLiteral("server-secret")), dataB.filePath(QStringLiteral("server-secret"))));
    QVERIFY(b.start(config, dataB.path()));
    httplib::Client ca = a.client();
    httplib::Client cb = b.client();
    const Fields form = quizForm(QString());
    QCOMPARE(post(ca, form)->status, 200);
    QCOMPARE(post(cb, form)->status, 200);
    QCOMPARE(ca.Get("/quiz/v13/captcha_img.php?id=1")->status, 200);
    QCOMPARE(post(cb, form)->status, 200);
    QCOMPARE(post(ca, form)->status, 429);
    QCOMPARE(post(cb, form)->status, 429);
}

// Forms from several client addresses, each under its per-address limit, to
// one recipient: at most max_per_recipient_per_hour mails, the other results
// stored with their mails deferred, and one digest when the hour is over.
void TestMailServer::recipientFlood()
{
    SmtpSink sink;
    QVERIFY(sink.start());
    constexpr int perHour = 5;
    std::unique_ptr<MailQueue> queue;
    RunningServer s(
        [&sink](ServerConfig &c) {
            c.postsPerMinute = 4;
            c.mail = SmtpSink::settingsFor(sink.port());
            c.mail.allowedRecipients = QStringLiteral("lehrer@schule.example, @gymnasium.example");
            c.mail.maxPerRecipientPerHour = perHour;
        },
        [&queue](RunningServer &r) {
            queue = std::make_unique<MailQueue>(*r.store, r.config.mail);
            queue->setClock([&r] { return r.now.load() * 1000; });
            r.server->setMailState(MailQueue::describe(r.config.mail));
            MailQueue *q = queue.get();
            r.server->setStoredHandler([q](qint64 id, const Submission &sub) { q->submit(id, sub.formId, sub.recipients); });
            queue->start();
        });
    // The queue goes before the store it works on.
    const auto stopQueue = qScopeGuard([&queue] { queue->stop(); });
    auto states = [&s] {
        QString error;
        QMap<QString, int> count;
        for (const Store::Row &row : s.store->submissions(QString(), &error))
            ++count[row.mailState];
        return count;
    };

    auto c = s.client();
    const auto check = c.Get("/quiz/v13/quiz.php?action=checkurl");
    QVERIFY(check);
    QVERIFY2(QString::fromStdString(check->body).contains(u"höchstens 5 je Empfänger und Stunde"_qs), check->body.c_str());

    // Five addresses, four forms each: all taken, the per-address limit
    // holds for each address alone.
    const QByteArray flood = formBody(quizForm(QStringLiteral("lehrer@schule.example")));
    for (const char *address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"})
        for (int i = 0; i < 4; ++i)
            QCOMPARE(postFrom(address, s.port, flood), 200);
    QCOMPARE(postFrom("127.0.0.2", s.port, flood), 429);
    // Another recipient is not held up by the flood.
    QCOMPARE(postFrom("127.0.0.7", s.port, formBody(quizForm(QStringLiteral("kollege@gymnasium.example"), 4712))), 200);

    QTRY_COMPARE_WITH_TIMEOUT(states().value(QStringLiteral("sent")), perHour + 1, 20000);
    QCOMPARE(states(), (QMap<QString, int>{{QStringLiteral("sent"), perHour + 1}, {QStringLiteral("deferred"), 20 - perHour}}));
    QCOMPARE(sink.messages().size(), perHour + 1);

    // The results command shows the deferred mails.
    QProcess results;
    results.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"),
                  {QStringLiteral("results"), QStringLiteral("--data"), s.dir.path(), QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(results.waitForFinished(20000));
    const QByteArray json = results.readAllStandardOutput();
    QCOMPARE(mailStateOf(json, 0), QStringLiteral("sent"));
    QCOMPARE(mailStateOf(json, perHour), QStringLiteral("deferred"));
    QCOMPARE(json.count("\"state\": \"deferred\""), 20 - perHour);

    // An hour later: one digest with the deferred results.
    s.now += 3600;
    QTRY_COMPARE_WITH_TIMEOUT(states().value(QStringLiteral("sent")), 21, 20000);
    QVERIFY(sink.waitForMessages(perHour + 2));
    const QList<QJsonObject> messages = sink.messages();
    QCOMPARE(messages.size(), perHour + 2);
    const QJsonObject digest = messages.last();
    QCOMPARE(digest.value("rcpt_tos").toArray(), QJsonArray{"lehrer@schule.example"});
    QCOMPARE(SmtpSink::header(digest, "Subject"), QStringList{"Sammelmail: 15 Quiz-Ergebnisse"});
    const QString body = digest.value("body").toString();
    QVERIFY2(body.contains(QLatin1String("\n15. ")) && !body.contains(QLatin1String("\n16. ")), qPrintable(body));
    QCOMPARE(body.count(u"Formular 4711, \"Quiz zur Erdkunde\": "_qs), 15);

    // The window has moved on: the next form is mailed on its own.
    QCOMPARE(postFrom("127.0.0.8", s.port, flood), 200);
    QVERIFY(sink.waitForMessages(perHour + 3));
    QCOMPARE(SmtpSink::header(sink.messages().last(), "Subject").value(0).startsWith(QLatin1String("Sammelmail")), false);
}

QTEST_GUILESS_MAIN(TestMailServer)
#include "tst_mailserver.moc"
