// The mail queue on SQLite and on PostgreSQL, sending into aiosmtpd: who is
// mailed, what is recorded on the submission, retries, and two queues on one
// database taking each mail once.

#include "mailqueue.h"
#include "mailreport.h"
#include "postgres.h"
#include "smtpsink.h"
#include "store.h"
#include "submission.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

// Runs the mail queue against a real SMTP sink, each data-driven test once on SQLite and once on
// PostgreSQL; the helpers below build stores and submissions and read a submission's mail columns.
class TestMailQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportText();
    void recipients_data();
    void recipients();
    void refusingServer_data();
    void refusingServer();
    void downThenUp_data();
    void downThenUp();
    void givesUpAfterItsTime_data();
    void givesUpAfterItsTime();
    void twoQueuesTakeEachMailOnce_data();
    void twoQueuesTakeEachMailOnce();
    void hourlyBoundAndDigest_data();
    void hourlyBoundAndDigest();

private:
    void addDrivers();
    std::unique_ptr<Store> openStore();
    Store::Options options();
    MailSettings settings(int port) const;
    qint64 store(Store &store, const QString &recipients, const QString &formId = QStringLiteral("4711"));
    // Mirrors mail_state, mail_detail, mail_next_at and mail_attempts of one submission; empty
    // strings and zero when the row isn't found.
    struct State {
        QString state, detail, next;
        int attempts = 0;
    };
    State state(Store &store, qint64 id);

    QTemporaryDir m_dir;
    // Filled once by initTestCase; a port of zero means no PostgreSQL server was found.
    TestPostgres m_pg;
    // Set anew by NEEDS_DRIVER for each PostgreSQL row and read by options.
    QString m_pgDatabase;
};

void TestMailQueue::initTestCase()
{
    // A QSKIP in initTestCase skips every test of the class, reportText too, though that one sends
    // nothing.
    if (SmtpSink::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
    m_pg = TestPostgres::find();
}

void TestMailQueue::addDrivers()
{
    QTest::addColumn<QString>("driver");
    // The row names are also the data tags from which options builds SQLite file names.
    QTest::newRow("sqlite") << "QSQLITE";
    QTest::newRow("postgresql") << "QPSQL";
}

// Must run inside a data-driven test, since it fetches the driver column.
Store::Options TestMailQueue::options()
{
    QFETCH(QString, driver);
    Store::Options o;
    o.driver = driver;
    if (driver == QLatin1String("QSQLITE")) {
        // The name is tag, then ".sqlite", then the function name, e.g. "sqlite.sqliterecipients",
        // so each test gets its own file while two stores opened in one test share it.
        o.databaseName = m_dir.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentDataTag()) + QTest::currentTestFunction());
    } else {
        o.host = QStringLiteral("127.0.0.1");
        o.port = m_pg.port;
        o.user = QStringLiteral("pruvex");
        o.password = testPostgresPassword(m_pg);
        o.databaseName = m_pgDatabase;
    }
    return o;
}

// A failed open is only warned about; the store is returned anyway, and the checks that follow
// fail.
std::unique_ptr<Store> TestMailQueue::openStore()
{
    auto s = std::make_unique<Store>(options());
    QString error;
    if (!s->open(&error))
        qWarning("%s", qPrintable(error));
    return s;
}

MailSettings TestMailQueue::settings(int port) const
{
    MailSettings s = SmtpSink::settingsFor(port);
    s.allowedRecipients = QStringLiteral("lehrer@schule.example,@gymnasium.example");
    // A first retry pause of one second keeps downThenUp and givesUpAfterItsTime within a few
    // seconds.
    s.retryFirstSeconds = 1;
    return s;
}

// Saves one submission with a single right answer and returns its id, or 0 with a warning when
// saving fails; the receipt time is now in UTC with milliseconds.
qint64 TestMailQueue::store(Store &st, const QString &recipients, const QString &formId)
{
    Submission s;
    s.formId = formId;
    s.subject = QStringLiteral("Erdkunde");
    s.recipients = recipients;
    // LName and LEMAIL feed the Reply-To header that the recipients test expects.
    s.address = {{QStringLiteral("LName"), QStringLiteral("Schmidt")}, {QStringLiteral("LEMAIL"), QStringLiteral("anna@familie.example")}};
    QuestionResult q;
    q.type = QStringLiteral("TSimpleQuestion");
    q.text = QStringLiteral("Hauptstadt?");
    q.answers = {QStringLiteral("Berlin")};
    q.right = true;
    s.questions = {q};
    s.right = s.scored = 1;
    qint64 id = 0;
    QString error;
    if (!st.saveSubmission(s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), &id, &error))
        qWarning("%s", qPrintable(error));
    return id;
}

// Reads through the store's own connection, so it sees what that store's queue wrote.
TestMailQueue::State TestMailQueue::state(Store &st, qint64 id)
{
    QSqlQuery q(st.connection());
    q.prepare(QStringLiteral("SELECT mail_state, mail_detail, mail_next_at, mail_attempts FROM submissions WHERE id = ?"));
    q.addBindValue(id);
    State s;
    if (q.exec() && q.next())
        s = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()};
    return s;
}

// QTRY_VERIFY would call processOne once more after it succeeded.
static bool processWithin(MailQueue &queue, int ms)
{
    // Tries processOne every 50 ms and stops at the first success; false once ms have passed
    // without one.
    QElapsedTimer timer;
    timer.start();
    while (!queue.processOne()) {
        if (timer.elapsed() > ms)
            return false;
        // qWait processes events while it waits, unlike a plain sleep.
        QTest::qWait(50);
    }
    return true;
}

// Fetches the driver again inside the test, skips PostgreSQL rows without a server and creates a
// fresh database for each, so rows left by an earlier test aren't counted; it must come before
// openStore.
#define NEEDS_DRIVER()                                                                                                 \
    do {                                                                                                               \
        QFETCH(QString, driver);                                                                                       \
        if (driver == QLatin1String("QPSQL")) {                                                                        \
            if (m_pg.port == 0)                                                                                        \
                QSKIP(qPrintable(m_pg.absent));                                                                        \
            QString error;                                                                                             \
            m_pgDatabase = createTestDatabase(m_pg, &error);                                                           \
            QVERIFY2(error.isEmpty(), qPrintable(error));                                                              \
        }                                                                                                              \
    } while (0)

// Checks the plain-text report of one submission and where its Reply-To comes from.
void TestMailQueue::reportText()
{
    MailReport::Input in;
    in.formId = QStringLiteral("4711");
    in.time = QStringLiteral("2026-12-11T10:44:36Z");
    in.subject = QStringLiteral("Erdkunde");
    in.right = 1;
    in.scored = 2;
    // The first question's text holds tags, a <br> and entities: the tags go, the <br> becomes an
    // indented new line and the entities become their characters; an empty answer list reads
    // "(keine)" and a null right "nicht bewertet".
    in.questions = QJsonArray{
        QJsonObject{{"type", "TSimpleQuestion"}, {"text", "Die <b>Hauptstadt</b><br>von&nbsp;Frankreich &amp; &#8364;?"},
                    {"answers", QJsonArray{"Paris"}}, {"right", true}},
        QJsonObject{{"type", "TMultiQuestion"}, {"text", "Flüsse"}, {"answers", QJsonArray{"Rhein", "Nil"}}, {"right", false}},
        QJsonObject{{"type", "TSimpleQuestion"}, {"text", "Meinung"}, {"answers", QJsonArray{}}, {"right", QJsonValue()}},
    };
    // The object's keys sort as LEMAIL, LName, LVorname, yet the report lists first name, name,
    // e-mail: the order is the report's own.
    in.address = QJsonObject{{"LName", "Schmidt"}, {"LVorname", "Anna"}, {"LEMAIL", "anna@familie.example"}};
    // 1 of 2 right gives 50 %.
    QCOMPARE(MailReport::text(in), QStringLiteral("Ergebnis des Quiz \"Erdkunde\"\n"
                                                  "Formular: 4711\n"
                                                  "Eingang: 11.12.2026 10:44:36 UTC\n"
                                                  "Ergebnis: 1 von 2 Fragen richtig (50 %)\n"
                                                  "\n"
                                                  "1. Die Hauptstadt\n"
                                                  "   von Frankreich & €?\n"
                                                  "   Antwort: Paris\n"
                                                  "   Bewertung: richtig\n"
                                                  "\n"
                                                  "2. Flüsse\n"
                                                  "   Antwort: Rhein | Nil\n"
                                                  "   Bewertung: falsch\n"
                                                  "\n"
                                                  "3. Meinung\n"
                                                  "   Antwort: (keine)\n"
                                                  "   Bewertung: nicht bewertet\n"
                                                  "\n"
                                                  "Adresse:\n"
                                                  "Vorname: Anna\n"
                                                  "Name: Schmidt\n"
                                                  "E-Mail: anna@familie.example\n"));
    // Reply-To takes the address from LEMAIL and the name from first name and name joined by a
    // blank.
    const MailMessage m = MailReport::message(in, QString(), QStringLiteral("quiz@schule.example"), {"lehrer@schule.example"});
    QCOMPARE(m.replyToAddress, QStringLiteral("anna@familie.example"));
    QCOMPARE(m.replyToName, QStringLiteral("Anna Schmidt"));
    // When LEMAIL holds two addresses, no Reply-To is set at all.
    in.address.insert("LEMAIL", "anna@familie.example, bcc@evil.example");
    QVERIFY(MailReport::message(in, QString(), QStringLiteral("quiz@schule.example"), {}).replyToAddress.isEmpty());
}

void TestMailQueue::recipients_data()
{
    addDrivers();
}

// Allowed, refused and mixed recipients: who gets the mail and what the
// submission records.
void TestMailQueue::recipients()
{
    // submit decides at once from the allowed list: fully refused and empty recipient fields get
    // their final state without any sending, the rest wait as queued.
    NEEDS_DRIVER();
    SmtpSink sink;
    QVERIFY(sink.start());
    auto st = openStore();
    MailQueue queue(*st, settings(sink.port()));
    const qint64 allowed = store(*st, "lehrer@schule.example");
    const qint64 refused = store(*st, "spam@evil.example; other@evil.example");
    const qint64 mixed = store(*st, "a@gymnasium.example, spam@evil.example");
    const qint64 nobody = store(*st, "");
    queue.submit(allowed, "4711", "lehrer@schule.example");
    // ignoreMessage must come before the call that warns, one entry for each expected warning; the
    // mixed submission warns once, for its refused half.
    QTest::ignoreMessage(QtWarningMsg, "Formular 4711: Empfänger spam@evil.example ist nicht erlaubt und bekommt keine Mail");
    QTest::ignoreMessage(QtWarningMsg, "Formular 4711: Empfänger other@evil.example ist nicht erlaubt und bekommt keine Mail");
    queue.submit(refused, "4711", "spam@evil.example; other@evil.example");
    QTest::ignoreMessage(QtWarningMsg, "Formular 4711: Empfänger spam@evil.example ist nicht erlaubt und bekommt keine Mail");
    queue.submit(mixed, "4711", "a@gymnasium.example, spam@evil.example");
    queue.submit(nobody, "4711", "");
    QCOMPARE(state(*st, refused).state, QStringLiteral("refused"));
    QCOMPARE(state(*st, refused).detail, QStringLiteral("nicht erlaubt: spam@evil.example, other@evil.example"));
    QCOMPARE(state(*st, nobody).state, QStringLiteral("none"));
    QCOMPARE(state(*st, allowed).state, QStringLiteral("queued"));

    // processOne returns false once nothing is due, which ends the drain.
    while (queue.processOne()) {
    }
    // Sink files are numbered in arrival order, so the first message is the allowed submission and
    // the second the mixed one.
    QVERIFY(sink.waitForMessages(2));
    const QList<QJsonObject> messages = sink.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).value("rcpt_tos").toArray(), QJsonArray{"lehrer@schule.example"});
    QCOMPARE(messages.at(1).value("rcpt_tos").toArray(), QJsonArray{"a@gymnasium.example"});
    QCOMPARE(SmtpSink::header(messages.at(1), "To"), QStringList{"a@gymnasium.example"});
    // Reply-To carries only the last name, since the stored address has no first name.
    QCOMPARE(SmtpSink::header(messages.at(1), "Reply-To"), QStringList{"Schmidt <anna@familie.example>"});
    QVERIFY(messages.at(1).value("body").toString().contains(QLatin1String("1. Hauptstadt?\n   Antwort: Berlin\n")));
    QCOMPARE(state(*st, allowed).state, QStringLiteral("sent"));
    QCOMPARE(state(*st, allowed).attempts, 1);
    QCOMPARE(state(*st, mixed).state, QStringLiteral("sent"));
    // A partly refused mail is still sent, and its detail ends with the refused part.
    QVERIFY2(state(*st, mixed).detail.endsWith(QLatin1String("; nicht erlaubt: spam@evil.example")), qPrintable(state(*st, mixed).detail));
    QCOMPARE(state(*st, refused).state, QStringLiteral("refused"));
}

void TestMailQueue::refusingServer_data()
{
    addDrivers();
}

void TestMailQueue::refusingServer()
{
    NEEDS_DRIVER();
    SmtpSink sink;
    // The sink answers every message with a permanent 554.
    QVERIFY(sink.start({"--answer", "554 5.7.1 Keine Mails von Quizzen"}));
    auto st = openStore();
    MailQueue queue(*st, settings(sink.port()));
    const qint64 id = store(*st, "lehrer@schule.example");
    queue.submit(id, "4711", "lehrer@schule.example");
    QTest::ignoreMessage(QtWarningMsg, "Formular 4711: Mail nach 1 Versuch(en) nicht zugestellt: 554 5.7.1 Keine Mails von Quizzen");
    // One attempt ends it: the state is failed, the server's answer becomes the detail, and
    // nothing is left due.
    QVERIFY(queue.processOne());
    QCOMPARE(state(*st, id).state, QStringLiteral("failed"));
    QCOMPARE(state(*st, id).detail, QStringLiteral("554 5.7.1 Keine Mails von Quizzen"));
    QVERIFY(!queue.processOne());
}

void TestMailQueue::downThenUp_data()
{
    addDrivers();
}

// A dead mail server: the mail waits with growing pauses and goes out once
// the server is back, by the background loop.
void TestMailQueue::downThenUp()
{
    // unusedPort starts and stops the sink to find a free loopback port, so the first attempts
    // meet a closed port.
    NEEDS_DRIVER();
    SmtpSink sink;
    const int port = sink.unusedPort();
    QVERIFY(port > 0);
    auto st = openStore();
    MailQueue queue(*st, settings(port));
    const qint64 id = store(*st, "lehrer@schule.example");
    queue.submit(id, "4711", "lehrer@schule.example");

    const auto pauseAfter = [&] {
        const State s = state(*st, id);
        return QDateTime::currentDateTimeUtc().msecsTo(QDateTime::fromString(s.next, Qt::ISODateWithMs));
    };
    // A failed connection keeps the mail queued, with the reason recorded and a next time set.
    QVERIFY(queue.processOne());
    QCOMPARE(state(*st, id).state, QStringLiteral("queued"));
    QVERIFY2(!state(*st, id).detail.isEmpty(), "the reason is recorded");
    // First pause: one second from the attempt, less the time since then, so between 500 and 1000
    // ms.
    const qint64 first = pauseAfter();
    QVERIFY2(first > 500 && first <= 1000, qPrintable(QString::number(first)));
    // Right after the failure nothing is due, so processOne returns false.
    QVERIFY2(!queue.processOne(), "not due before its pause");
    QVERIFY(processWithin(queue, 3000));
    // The second pause is about twice the first: 1500 to 2000 ms after the second attempt.
    const qint64 second = pauseAfter();
    QVERIFY2(second > 1500 && second <= 2000, qPrintable(QString::number(second)));
    QCOMPARE(state(*st, id).attempts, 2);

    // The sink comes back on the very port the queue keeps trying.
    QVERIFY(sink.start({"--port", QString::number(port)}));
    // start runs the queue's own loop; no test code calls processOne from here, so the third
    // attempt comes from that loop.
    queue.start();
    QVERIFY(sink.waitForMessages(1, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(state(*st, id).state, QStringLiteral("sent"), 5000);
    queue.stop();
    // Attempts count every try, the successful one too: two failures and one send make 3.
    QCOMPARE(state(*st, id).attempts, 3);
    QCOMPARE(sink.messages().size(), 1);
}

void TestMailQueue::givesUpAfterItsTime_data()
{
    addDrivers();
}

void TestMailQueue::givesUpAfterItsTime()
{
    NEEDS_DRIVER();
    // The temporary sink is gone at the end of the statement, leaving its port closed.
    const int port = SmtpSink().unusedPort();
    QVERIFY(port > 0);
    auto st = openStore();
    MailSettings s = settings(port);
    // With a one-second first pause and a two-second window, the second failed attempt ends the
    // retrying.
    s.retryForSeconds = 2;  // a day in production
    MailQueue queue(*st, s);
    const qint64 id = store(*st, "lehrer@schule.example");
    queue.submit(id, "4711", "lehrer@schule.example");
    QVERIFY(queue.processOne());
    QCOMPARE(state(*st, id).state, QStringLiteral("queued"));
    // A pattern, since the text of the connection error after the colon may vary.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Formular 4711: Mail nach 2 Versuch\\(en\\) nicht zugestellt: "));
    QVERIFY(processWithin(queue, 3000));
    QCOMPARE(state(*st, id).state, QStringLiteral("failed"));
}

void TestMailQueue::twoQueuesTakeEachMailOnce_data()
{
    addDrivers();
}

// Two stores with their own connections stand for two server processes.
void TestMailQueue::twoQueuesTakeEachMailOnce()
{
    // Both stores get the same options, hence the same SQLite file or PostgreSQL database, so the
    // two queues compete for one table.
    NEEDS_DRIVER();
    SmtpSink sink;
    QVERIFY(sink.start());
    auto a = openStore();
    auto b = openStore();
    MailQueue qa(*a, settings(sink.port()));
    MailQueue qb(*b, settings(sink.port()));
    constexpr int count = 30;
    QList<qint64> ids;
    for (int i = 0; i < count; ++i) {
        // Submissions alternate between the stores, so each queue submits half, yet either may
        // send any of them.
        Store &st = i % 2 ? *a : *b;
        ids << store(st, "lehrer@schule.example", QString::number(1000 + i));
        (i % 2 ? qa : qb).submit(ids.last(), QString::number(1000 + i), "lehrer@schule.example");
    }
    std::atomic<int> sentByA{0}, sentByB{0};
    // Each thread drains its queue until processOne reports nothing left; the counts only feed the
    // log line.
    std::thread ta([&] { while (qa.processOne()) ++sentByA; });
    std::thread tb([&] { while (qb.processOne()) ++sentByB; });
    ta.join();
    tb.join();
    // Both queues are done (their threads ended), and the sink keeps each
    // mail before it answers: every mail there is to see is there.
    QVERIFY(sink.waitForMessages(count));
    QStringList forms;
    for (const QJsonObject &m : sink.messages()) {
        const QString body = m.value("body").toString();
        // The form id is read from the report's "Formular: " line.
        forms << body.section(QLatin1String("Formular: "), 1).section(QLatin1Char('\n'), 0, 0);
    }
    forms.sort();
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QString::number(1000 + i);
    // The sorted ids must equal 1000 to 1029 exactly: a mail sent twice or lost makes the lists
    // differ.
    QCOMPARE(forms, expected);
    // Both stores see one database, so reading through a covers mails sent by b.
    for (qint64 id : ids)
        QCOMPARE(state(*a, id).state, QStringLiteral("sent"));
    qInfo("mails taken by the first queue: %d, by the second: %d", int(sentByA), int(sentByB));
}

// The macro only adds main; the slot defined after it is declared in the class, so moc and the
// test runner still know it.
QTEST_GUILESS_MAIN(TestMailQueue)
#include "tst_mailqueue.moc"

void TestMailQueue::hourlyBoundAndDigest_data()
{
    addDrivers();
}

// At most max_per_recipient_per_hour mails to a recipient; the rest are
// deferred and go out as one digest per recipient an hour later. A form
// with a recipient over the bound is deferred whole and reaches the other
// recipient in that one's digest, whose own count stays as it was.
void TestMailQueue::hourlyBoundAndDigest()
{
    NEEDS_DRIVER();
    SmtpSink sink;
    QVERIFY(sink.start());
    auto st = openStore();
    MailSettings ms = settings(sink.port());
    // A bound of three mails per recipient and hour.
    ms.maxPerRecipientPerHour = 3;
    // The queue reads its time through setClock from now, so the test moves an hour ahead without
    // waiting.
    std::atomic<qint64> now{QDateTime::currentMSecsSinceEpoch()};
    MailQueue queue(*st, ms);
    queue.setClock([&now] { return now.load(); });
    // At most 50 rounds, so a queue that keeps reporting work can't hang the test.
    auto processAll = [&queue] {
        for (int i = 0; i < 50 && queue.processOne(); ++i) {
        }
    };
    // Mixed case on purpose; the digest later arrives addressed in lower case, as the map keys
    // below show.
    const QString teacher = QStringLiteral("Lehrer@Schule.example");
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i) {
        ids << store(*st, teacher, QString::number(100 + i));
        queue.submit(ids.last(), QString::number(100 + i), teacher);
    }
    const qint64 both = store(*st, teacher + QStringLiteral(", kollegin@gymnasium.example"), QStringLiteral("200"));
    queue.submit(both, QStringLiteral("200"), teacher + QStringLiteral(", kollegin@gymnasium.example"));
    // Forms 100 to 102 use the teacher's three mails; 103 and 104 are deferred, and form 200 is
    // deferred whole because the teacher is over the bound, so the colleague gets nothing yet: 3
    // messages.
    processAll();
    QCOMPARE(sink.messages().size(), 3);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(state(*st, ids[i]).state, i < 3 ? QStringLiteral("sent") : QStringLiteral("deferred"));
    QCOMPARE(state(*st, both).state, QStringLiteral("deferred"));
    QVERIFY2(state(*st, both).detail.startsWith(QLatin1String("mehr als 3 Mails in einer Stunde")), qPrintable(state(*st, both).detail));

    // Not yet: the digest is due an hour after the first deferred result.
    now += 59 * 60 * 1000;
    processAll();
    QCOMPARE(sink.messages().size(), 3);
    // Now 60 minutes have passed, so both digests are due: 3 + 2 = 5 messages.
    now += 60 * 1000;
    processAll();
    QVERIFY(sink.waitForMessages(5));
    const QList<QJsonObject> messages = sink.messages();
    QCOMPARE(messages.size(), 5);
    // The messages after the first three are the digests, keyed by their single recipient.
    QMap<QString, QJsonObject> digests;
    for (const QJsonObject &m : messages.mid(3))
        digests.insert(m.value("rcpt_tos").toArray().at(0).toString(), m);
    QCOMPARE(digests.keys(), (QStringList{"kollegin@gymnasium.example", "lehrer@schule.example"}));
    const QJsonObject toTeacher = digests.value("lehrer@schule.example");
    // The teacher's digest holds forms 103, 104 and 200, numbered in that order, each line with
    // time, form, subject, score and address.
    QCOMPARE(SmtpSink::header(toTeacher, "Subject"), QStringList{"Sammelmail: 3 Quiz-Ergebnisse"});
    const QString body = toTeacher.value("body").toString();
    QVERIFY2(body.contains(QRegularExpression(QStringLiteral("\n1\\. \\d\\d\\.\\d\\d\\.\\d{4} [0-9:]{8} UTC, Formular 103, "
                                                             "\"Erdkunde\": 1 von 1 Fragen richtig \\(100 %\\); Name: Schmidt, "
                                                             "E-Mail: anna@familie.example\n2\\. .*Formular 104.*\n3\\. .*Formular 200"))),
             qPrintable(body));
    // The colleague's digest holds only form 200.
    QCOMPARE(SmtpSink::header(digests.value("kollegin@gymnasium.example"), "Subject"), QStringList{"Sammelmail: 1 Quiz-Ergebnisse"});
    // Results sent in a digest are marked sent, like single mails.
    QCOMPARE(state(*st, ids[4]).state, QStringLiteral("sent"));
    QCOMPARE(state(*st, both).state, QStringLiteral("sent"));

    // The hour has passed: mails go out one by one again; the colleague's
    // bound was never used by the deferred form.
    for (int i = 0; i < 3; ++i) {
        const qint64 id = store(*st, QStringLiteral("kollegin@gymnasium.example"), QStringLiteral("300"));
        queue.submit(id, QStringLiteral("300"), QStringLiteral("kollegin@gymnasium.example"));
        // Each submit leaves the mail queued.
        QCOMPARE(state(*st, id).state, QStringLiteral("queued"));
    }
    const qint64 again = store(*st, teacher, QStringLiteral("301"));
    queue.submit(again, QStringLiteral("301"), teacher);
    QCOMPARE(state(*st, again).state, QStringLiteral("queued"));
    // 9 = 5 + three mails to the colleague + one to the teacher, so none of the four is deferred:
    // the colleague still has all three, and the teacher's hour has run out.
    processAll();
    QVERIFY(sink.waitForMessages(9));
    QCOMPARE(sink.messages().size(), 9);
}
