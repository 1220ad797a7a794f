// Data protection in the results area, over HTTP on loopback: retention
// with a clock the test moves, deleting one submission, a quiz's and a
// participant's, the information download, the audit log, no client
// address in any table, the privacy notice, `purge` and `results --user`
// of the program, and who may use which page.

#include "publishfixture.h"
#include "serverrunner.h"

#include <QFile>
#include <QSqlRecord>
#include <QtTest>

using namespace PublishFixture;

namespace {

// The sample answers, given by a named participant.
Fields person(const QString &first, const QString &last, const QString &mail = QString())
{
    // Starts from the sample answers. Every LName pair is removed, so the name given here is the
    // only one in the form rather than a second LName beside the sample's.
    Fields f = answers();
    f.removeIf([](const auto &p) { return p.first == QLatin1String("LName"); });
    // First name and last name go at the end of the list, after the sample answers the quiz
    // scores.
    f.append({QStringLiteral("LVorname"), first});
    f.append({QStringLiteral("LName"), last});
    // An empty mail adds no LEMAIL field at all rather than an empty one, so a search by address
    // cannot match a participant who gave none.
    if (!mail.isEmpty())
        f.append({QStringLiteral("LEMAIL"), mail});
    return f;
}

// A post of the classic sample page (form id 4711), without a published quiz.
void takeClassic(RunningServer &s, const Fields &given)
{
    // Each call makes its own client, so this post does not share a connection with the caller's
    // other requests.
    auto c = s.client();
    // The classic form is the sample page's hidden fields plus the answers; no quiz is published
    // for it.
    const auto r = postForm(c, hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false)) + given);
    // QVERIFY and QCOMPARE only return from this helper; the failure is recorded, but the calling
    // test goes on to its next line.
    QVERIFY(r);
    QCOMPARE(r->status, 200);
}

// A post of the published quiz's page, in the page's own charset.
void take(RunningServer &s, const QString &id, const Fields &given, const QString &code = QString())
{
    // The fields are taken from the page the server actually serves for this quiz, and for this
    // code when one is given.
    const Fields page = servedFields(s, id, code);
    // UTF-8 unless the page names another charset. The last "encoding" field decides, and it is
    // compared ignoring case, so "UTF-8" also counts.
    bool utf8 = true;
    for (const auto &[name, value] : page)
        if (name == QLatin1String("encoding"))
            utf8 = value.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0;
    auto c = s.client();
    // The body is encoded in the page's own charset, the way a browser would send that form.
    const auto r = c.Post((kBase + "quiz.php").c_str(), formBody(page + given, utf8).toStdString(), "application/x-www-form-urlencoded");
    QVERIFY(r);
    // On a failed post the response body is shown, to make the server's reason visible.
    QVERIFY2(r->status == 200, r->body.c_str());
}

// Signs the user in for a token and publishes the fixture's project under that user. The query
// adds options such as "codes=2", which the tests read back as the published quiz's access codes.
Published publishFor(RunningServer &s, const QString &user, const QString &query = QString())
{
    auto c = s.client();
    return publishAs(s, token(c, user), project(), query);
}

// Ids come back in ascending order, so first() is the oldest stored submission. The condition is
// pasted into the SQL as text, and an empty one means no WHERE clause.
QList<qint64> submissionIds(RunningServer &s, const QString &where = QString())
{
    QList<qint64> ids;
    // For example, "quiz_id = 'q1'" gives "SELECT id FROM submissions WHERE quiz_id = 'q1' ORDER
    // BY id".
    QSqlQuery q = query(s, QStringLiteral("SELECT id FROM submissions%1 ORDER BY id").arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// Every value of every table as text, for looking for what must not be kept.
QString everyValue(RunningServer &s)
{
    // Builds one line per value, "table.column=value", so a plain contains() can search the whole
    // database.
    QString all;
    QSqlDatabase db = s.store->connection();
    // Walks every table the connection reports, not a fixed list, so a table added later is
    // searched as well.
    for (const QString &table : db.tables()) {
        QSqlQuery q(db);
        // A table whose SELECT fails is skipped instead of failing the test.
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
            continue;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                all += table + QLatin1Char('.') + q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString() + QLatin1Char('\n');
    }
    return all;
}

// Each audit row becomes "user|action|detail|count" plus a newline, in the order the rows were
// written. The tests compare this text whole or search it.
QString auditText(RunningServer &s)
{
    QString all;
    QSqlQuery q = query(s, QStringLiteral("SELECT user_name, action, detail, count FROM audit_log ORDER BY id"));
    // The three-string arg() fills %1 to %3; the following arg(int) then fills %4, the lowest
    // marker left.
    while (q.next())
        all += QStringLiteral("%1|%2|%3|%4\n").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()).arg(q.value(3).toInt());
    return all;
}

// A failed request gives an empty string, so a later contains() check fails rather than touching a
// missing response.
QString text(const httplib::Result &r)
{
    return r ? QString::fromUtf8(QByteArray::fromStdString(r->body)) : QString();
}

// Any error from published() is ignored; the title then stays empty.
QString titleOf(RunningServer &s, const QString &id)
{
    Store::Published p;
    QString error;
    s.store->published(id, &p, &error);
    return p.title;
}

// Any non-empty value of the variable runs the tests against PostgreSQL.
bool onPostgres()
{
    return !qEnvironmentVariableIsEmpty("PRUVEX_TEST_POSTGRES");
}

// pruvex-server with the test server's database; standard output and exit code.
int program(RunningServer &s, const QStringList &args, QString *out)
{
    // The program is a separate process. With PostgreSQL it cannot reach the test's database
    // through --data alone, so it gets a config file.
    QStringList all = args;
    if (onPostgres()) {
        const QString ini = s.dir.filePath(QStringLiteral("pruvex-server.ini"));
        const QString pw = s.dir.filePath(QStringLiteral("db-password"));
        // The password goes into its own file, which the config names by path, rather than into
        // the config text.
        QFile p(pw);
        p.open(QIODevice::WriteOnly);
        p.write(s.storeOptions.password.toUtf8());
        p.close();
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        // The connection settings are copied from the running server's store options, so the
        // program opens the same database the server writes to.
        f.write(QStringLiteral("[database]\ndriver=postgresql\nname=%1\nhost=127.0.0.1\nport=%2\nuser=%3\npassword_file=%4\n")
                    .arg(s.storeOptions.databaseName)
                    .arg(s.storeOptions.port)
                    .arg(s.storeOptions.user, pw)
                    .toUtf8());
        f.close();
        // --config only appears with PostgreSQL; the --data directory is passed in both cases.
        all << QStringLiteral("--config") << ini;
    }
    all << QStringLiteral("--data") << s.dir.path();
    QProcess proc;
    proc.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"), all);
    // Waits up to 30 seconds for the command to finish.
    proc.waitForFinished(30000);
    *out = QString::fromUtf8(proc.readAllStandardOutput());
    // A crash gives -1, which no expected exit code (0, 1 or 2) can match.
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

} // namespace

// Each test starts its own RunningServer, so data from one test never reaches another.
class TestServerPrivacy : public QObject
{
    Q_OBJECT

private slots:
    // Account setup has to succeed once before any test signs anyone in.
    void initTestCase() { QVERIFY(Accounts::init()); }

    // The server's own hourly run deletes by each quiz's period, by the
    // default for quizzes without one and for classic forms, and notes
    // each deletion as "(system)" with its count and no name.
    void retentionByTheServersClock()
    {
        // Quizzes without their own period keep submissions for 100 days. The second callback sets
        // the server's maintenance interval so that its deletion run comes while QTRY_COMPARE is
        // still waiting.
        RunningServer s([](ServerConfig &c) { c.defaultRetentionDays = 100; },
                        [](RunningServer &r) { r.server->setMaintenanceInterval(20); });
        // Anna owns both quizzes: own gets a 30-day period, kept keeps the default.
        addUser(s, QStringLiteral("anna"));
        const Published own = publishFor(s, QStringLiteral("anna"));
        const Published kept = publishFor(s, QStringLiteral("anna"));
        const AdminSession anna = signIn(s, QStringLiteral("anna"));

        // The form: the period 1 to 3650 days, empty for the default.
        for (const QString &wrong : {QStringLiteral("0"), QStringLiteral("3651"), QStringLiteral("zehn")}) {
            // Zero, 3651 and a word are each refused with 400, and the page names the allowed
            // range.
            const auto r = adminPost(s, anna, QStringLiteral("quiz/%1/aufbewahrung").arg(own.id), {{QStringLiteral("tage"), wrong}});
            QCOMPARE(r->status, 400);
            QVERIFY(text(r).contains(QLatin1String("1 bis 3650")));
        }
        // A valid period is answered with a 303 redirect, and the value is stored on the quiz.
        const auto set = adminPost(s, anna, QStringLiteral("quiz/%1/aufbewahrung").arg(own.id), {{QStringLiteral("tage"), QStringLiteral("30")}});
        QCOMPARE(set->status, 303);
        // count() yields the first column of the first row; here that is the stored period itself,
        // 30.
        QCOMPARE(count(s, QStringLiteral("SELECT retention_days FROM quizzes WHERE id = '%1'").arg(own.id)), 30);

        // Three submissions at the same moment T: one with a 30-day period and two under the
        // 100-day default, the second of these from the classic form.
        take(s, own.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));
        take(s, kept.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));
        takeClassic(s, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));
        // The clock moves an hour on, so the page's deletion time has to come from the
        // submission's time, not from now.
        s.now += 3600;
        // The page shows the period and when the oldest goes: 30 days after it came.
        const QString page = text(adminGet(s, anna, QStringLiteral("quiz/%1/aufbewahrung").arg(own.id)));
        QVERIFY2(page.contains(QLatin1String("<strong>30 Tage</strong>")), qPrintable(page));
        // Worked number: the submission came at T and now is T+3600, so the expected deletion time
        // is T + 30 × 86400 = T + 2,592,000 seconds.
        QVERIFY(page.contains(QStringLiteral("am ") + AdminHtml::time(s.now - 3600 + 30 * 86400)));
        QVERIFY(text(adminGet(s, anna, QStringLiteral("quiz/%1/aufbewahrung").arg(kept.id))).contains(QLatin1String("<strong>100 Tage</strong>")));

        // Now T+3600 plus 29 days: still under 30 days, so after the wait all three are still
        // there.
        s.now += 29 * 86400;
        QTest::qWait(200);
        QCOMPARE(s.stored(), 3);
        // One more day passes 30 days since T. Only own's submission goes, leaving 2.
        s.now += 86400;
        QTRY_COMPARE(s.stored(), 2);
        QCOMPARE(submissionIds(s, QStringLiteral("quiz_id = '%1'").arg(own.id)).size(), 0);
        // Another 70 days reaches 100 days since T, so both default-period submissions go.
        s.now += 70 * 86400;
        QTRY_COMPARE(s.stored(), 0);

        // Expects one "(system)" line per deletion, each with count 1, plus anna's change of the
        // period. The participant's name appears in none of them.
        const QString audit = auditText(s);
        QVERIFY2(audit.contains(QStringLiteral("(system)|Aufbewahrung abgelaufen|Quiz %1 „%2“, Frist 30 Tage|1").arg(own.id, titleOf(s, own.id))),
                 qPrintable(audit));
        QVERIFY(audit.contains(QStringLiteral("(system)|Aufbewahrung abgelaufen|Quiz %1 „%2“, Frist 100 Tage|1").arg(kept.id, titleOf(s, kept.id))));
        QVERIFY(audit.contains(QStringLiteral("(system)|Aufbewahrung abgelaufen|Formulare ohne veröffentlichtes Quiz, Frist 100 Tage|1")));
        QVERIFY(audit.contains(QStringLiteral("anna|Frist geändert|Quiz %1").arg(own.id)));
        QCOMPARE(audit.count(QLatin1String("Aufbewahrung abgelaufen")), 3);
        QVERIFY(!audit.contains(QLatin1String("Erika")) && !audit.contains(QLatin1String("Mustermann")));
    }

    // Search by the whole name either way round, one name, the e-mail
    // address or the code, ignoring case: a teacher finds only what her
    // quizzes hold, an admin also the others' and the classic forms'.
    void participantSearch()
    {
        // Anna's quiz holds Erika (with an e-mail) and Max, ben's quiz holds Erika, and the
        // classic form holds Erika without a quiz.
        RunningServer s;
        addUser(s, QStringLiteral("anna"));
        addUser(s, QStringLiteral("ben"));
        addUser(s, QStringLiteral("admin"), true);
        // "codes=2" gives the quiz two access codes; each submission below uses one of them.
        const Published annas = publishFor(s, QStringLiteral("anna"), QStringLiteral("codes=2"));
        const Published bens = publishFor(s, QStringLiteral("ben"));
        take(s, annas.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann"), QStringLiteral("erika@example.org")), annas.codes.at(0));
        take(s, annas.id, person(QStringLiteral("Max"), QStringLiteral("Muster")), annas.codes.at(1));
        take(s, bens.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann"), QStringLiteral("erika@example.org")));
        takeClassic(s, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));

        // Each case gives who searches, what they type and how many submissions should be found.
        // The admin sees Erika three times: in anna's quiz, ben's quiz and the classic form.
        const struct
        {
            const char *user;
            QString search;
            int hits;
        } cases[] = {
            {"anna", QStringLiteral("Erika Mustermann"), 1},
            {"anna", QStringLiteral("  mustermann,   ERIKA "), 1},
            {"anna", QStringLiteral("Mustermann Erika"), 1},
            {"anna", QStringLiteral("ERIKA@example.org"), 1},
            {"anna", annas.codes.at(0).toLower(), 1},
            {"anna", QStringLiteral("Muster"), 1},  // a whole name, not a part of one
            {"anna", QStringLiteral("Erika Muster"), 0},
            {"anna", QStringLiteral("example.org"), 0},
            {"ben", QStringLiteral("Max Muster"), 0}, // anna's participant
            {"ben", QStringLiteral("Erika Mustermann"), 1},
            {"admin", QStringLiteral("Erika Mustermann"), 3},
        };
        // One sign-in per user, reused by all of that user's cases.
        QHash<QString, AdminSession> sessions;
        for (const auto &c : cases) {
            const QString user = QLatin1String(c.user);
            if (!sessions.contains(user))
                sessions.insert(user, signIn(s, user));
            // The search is percent-encoded, so spaces, commas and "@" reach the server unchanged.
            const auto r = adminGet(s, sessions.value(user), QStringLiteral("datenschutz?suche=") + QString::fromLatin1(QUrl::toPercentEncoding(c.search)));
            QVERIFY(r);
            QCOMPARE(r->status, 200);
            // One hit is written "Abgabe"; every other count, zero included, is written "Abgaben".
            const QString expected = QStringLiteral("Gefunden: %1 %2").arg(c.hits).arg(c.hits == 1 ? QStringLiteral("Abgabe") : QStringLiteral("Abgaben"));
            QVERIFY2(text(r).contains(expected), qPrintable(user + QLatin1Char(':') + c.search));
        }
    }

    // Deleting what names a participant: the confirmation lists it, the
    // post deletes exactly that, with its mail digest entry; the code stays
    // used. Another teacher's submission of the same person stays.
    void deleteParticipant()
    {
        // Erika is in both teachers' quizzes; only anna's copy may be deleted.
        RunningServer s;
        addUser(s, QStringLiteral("anna"));
        addUser(s, QStringLiteral("ben"));
        const Published annas = publishFor(s, QStringLiteral("anna"), QStringLiteral("codes=2"));
        const Published bens = publishFor(s, QStringLiteral("ben"));
        take(s, annas.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")), annas.codes.at(0));
        take(s, annas.id, person(QStringLiteral("Max"), QStringLiteral("Muster")), annas.codes.at(1));
        take(s, bens.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));
        // The lowest id is anna's Erika, taken first. The test relies on the next two ids, erika+1
        // and erika+2, being Max and ben's Erika.
        const qint64 erika = submissionIds(s).first();
        // A mail digest row points at Erika's submission, so the test can check that it goes with
        // her.
        QSqlQuery digest(s.store->connection());
        QVERIFY(digest.exec(QStringLiteral("INSERT INTO mail_digests (submission_id, recipient, due_at) VALUES (%1, 'l@example.org', '2025-12-10T21:00:00.000Z')")
                                .arg(erika)));

        const AdminSession anna = signIn(s, QStringLiteral("anna"));
        // The GET only asks for confirmation; nothing is deleted yet.
        const auto confirm = adminGet(s, anna, QStringLiteral("datenschutz/loeschen?suche=Erika%20Mustermann"));
        QCOMPARE(confirm->status, 200);
        QVERIFY(text(confirm).contains(QStringLiteral("1 Abgabe löschen, die „Erika Mustermann“ nennen?")));
        // The hidden "ids" field is read from the form and must list exactly Erika's submission.
        const QString ids = QRegularExpression(QStringLiteral("name=\"ids\" value=\"([0-9,]+)\"")).match(text(confirm)).captured(1);
        QCOMPARE(ids, QString::number(erika));

        // A post that names more than the search finds deletes only the found.
        const auto done = adminPost(s, anna, QStringLiteral("datenschutz/loeschen"),
                                    {{QStringLiteral("suche"), QStringLiteral("Erika Mustermann")},
                                     {QStringLiteral("ids"), ids + QStringLiteral(",%1,%2").arg(erika + 1).arg(erika + 2)}});
        // The post also named Max's and ben's ids, but only the id the search finds is deleted,
        // and the redirect reports a count of 1.
        QCOMPARE(done->status, 303);
        QCOMPARE(done->get_header_value("Location"), adminPath(QStringLiteral("datenschutz?geloescht=1")));
        QVERIFY(text(adminGet(s, anna, QStringLiteral("datenschutz?geloescht=1"))).contains(QStringLiteral("1 Abgabe wurde gelöscht.")));
        // Max's submission and ben's copy of Erika are left.
        QCOMPARE(submissionIds(s), (QList<qint64>{erika + 1, erika + 2}));
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM mail_digests")), 0);
        // The access code stays "used" but no longer points at a submission.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM access_codes WHERE state = 'used' AND submission_id IS NULL")), 1);
        // The code stays used up.
        auto c = s.client();
        // Opening the quiz with the used code is still refused with 403.
        QCOMPARE(c.Get(pagePath(annas.id, annas.codes.at(0)).c_str())->status, 403);

        const QString audit = auditText(s);
        // Exactly one audit line, count 1, naming the quiz but not the person.
        QCOMPARE(audit, QStringLiteral("anna|Personendaten gelöscht|Quiz %1 „%2“|1\n").arg(annas.id, titleOf(s, annas.id)));
        QVERIFY(!audit.contains(QLatin1String("Erika")) && !audit.contains(QLatin1String("Mustermann")));
    }

    // One submission, then all of a quiz; a submission of another quiz is
    // not found under this one's path.
    void deleteOneAndAll()
    {
        // Three submissions in quiz, named "Kind 0" to "Kind 2", and one in other.
        RunningServer s;
        addUser(s, QStringLiteral("anna"));
        const Published quiz = publishFor(s, QStringLiteral("anna"));
        const Published other = publishFor(s, QStringLiteral("anna"));
        for (int i = 0; i < 3; ++i)
            take(s, quiz.id, person(QStringLiteral("Kind"), QString::number(i)));
        take(s, other.id, person(QStringLiteral("Kind"), QStringLiteral("X")));
        // In ascending order, so ids.first() is "Kind 0".
        const QList<qint64> ids = submissionIds(s, QStringLiteral("quiz_id = '%1'").arg(quiz.id));
        const qint64 foreign = submissionIds(s, QStringLiteral("quiz_id = '%1'").arg(other.id)).first();
        const AdminSession anna = signIn(s, QStringLiteral("anna"));

        const QString one = QStringLiteral("quiz/%1/abgabe/%2/loeschen").arg(quiz.id).arg(ids.first());
        const auto confirm = adminGet(s, anna, one);
        QCOMPARE(confirm->status, 200);
        QVERIFY(text(confirm).contains(QLatin1String("Kind 0")) && text(confirm).contains(QStringLiteral("Abgabe löschen")));
        // An existing submission of another quiz, or an id that does not exist, gives 404 under
        // this quiz's path, for both GET and POST.
        QCOMPARE(adminGet(s, anna, QStringLiteral("quiz/%1/abgabe/%2/loeschen").arg(quiz.id).arg(foreign))->status, 404);
        QCOMPARE(adminPost(s, anna, QStringLiteral("quiz/%1/abgabe/%2/loeschen").arg(quiz.id).arg(foreign))->status, 404);
        QCOMPARE(adminGet(s, anna, QStringLiteral("quiz/%1/abgabe/999999/loeschen").arg(quiz.id))->status, 404);
        // The same path as a POST deletes the single submission; the redirect reports a count of
        // 1.
        const auto deleted = adminPost(s, anna, one);
        QCOMPARE(deleted->status, 303);
        QCOMPARE(deleted->get_header_value("Location"), adminPath(QStringLiteral("quiz/%1/aufbewahrung?geloescht=1").arg(quiz.id)));
        // Only the first id is gone; ids.mid(1) are the two left.
        QCOMPARE(submissionIds(s, QStringLiteral("quiz_id = '%1'").arg(quiz.id)), ids.mid(1));

        // The confirmation counts what is left, 2, before deleting everything.
        const auto all = adminGet(s, anna, QStringLiteral("quiz/%1/loeschen").arg(quiz.id));
        QVERIFY(text(all).contains(QLatin1String("Alle 2 Abgaben des Quiz")));
        const auto gone = adminPost(s, anna, QStringLiteral("quiz/%1/loeschen").arg(quiz.id));
        QCOMPARE(gone->status, 303);
        QCOMPARE(gone->get_header_value("Location"), adminPath(QStringLiteral("quiz/%1/aufbewahrung?geloescht=2").arg(quiz.id)));
        QVERIFY(text(adminGet(s, anna, QStringLiteral("quiz/%1/aufbewahrung?geloescht=2").arg(quiz.id))).contains(QStringLiteral("2 Abgaben wurden gelöscht.")));
        // Deleting the whole quiz leaves only the other quiz's submission.
        QCOMPARE(submissionIds(s), QList<qint64>{foreign});

        const QString audit = auditText(s);
        const QString quizName = QStringLiteral("Quiz %1 „%2“").arg(quiz.id, titleOf(s, quiz.id));
        // Two audit lines, in order, with counts 1 and 2; no participant name appears in either.
        QCOMPARE(audit, QStringLiteral("anna|Abgabe gelöscht|%1: Abgabe Nr. %2|1\nanna|Abgaben gelöscht|%1: alle Abgaben|2\n").arg(quizName).arg(ids.first()));
        QVERIFY(!audit.contains(QLatin1String("Kind")));
    }

    // Auskunft: every submission naming the participant as JSON, with
    // time, quiz, address, answers, marks and code; noted in the log.
    void informationDownload()
    {
        // Jürgen Weiß sends twice, once with an e-mail address, and Max once; each uses one of the
        // three codes.
        RunningServer s;
        addUser(s, QStringLiteral("anna"));
        const Published quiz = publishFor(s, QStringLiteral("anna"), QStringLiteral("codes=3"));
        take(s, quiz.id, person(QStringLiteral("Jürgen"), QStringLiteral("Weiß"), QStringLiteral("jw@example.org")), quiz.codes.at(0));
        take(s, quiz.id, person(QStringLiteral("Jürgen"), QStringLiteral("Weiß")), quiz.codes.at(1));
        take(s, quiz.id, person(QStringLiteral("Max"), QStringLiteral("Muster")), quiz.codes.at(2));
        const AdminSession anna = signIn(s, QStringLiteral("anna"));

        // The search is lower case with umlauts, percent-encoded as UTF-8, and must still match
        // ignoring case.
        const auto r = adminGet(s, anna, QStringLiteral("datenschutz/auskunft?suche=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("jürgen weiß"))));
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QCOMPARE(r->get_header_value("Content-Type"), std::string("application/json; charset=utf-8"));
        const QString disposition = QString::fromStdString(r->get_header_value("Content-Disposition"));
        QVERIFY2(disposition.contains(QLatin1String("filename=\"Auskunft 2025-12-10.json\"")), qPrintable(disposition));
        // The body is parsed as JSON; its "submissions" array holds one entry per matching
        // submission.
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
        const QJsonArray list = doc.value(QStringLiteral("submissions")).toArray();
        // Both of Jürgen's submissions are found; Max's is not.
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list.at(0).toObject();
        // The time comes from the server's clock in the test, not real time, which is why a fixed
        // value can be expected.
        QCOMPARE(first.value(QStringLiteral("time")).toString(), QStringLiteral("2025-12-10T20:53:20Z"));
        QCOMPARE(first.value(QStringLiteral("quiz")).toObject().value(QStringLiteral("id")).toString(), quiz.id);
        QVERIFY(!first.value(QStringLiteral("quiz")).toObject().value(QStringLiteral("title")).toString().isEmpty());
        QCOMPARE(first.value(QStringLiteral("address")).toObject().value(QStringLiteral("LName")).toString(), QStringLiteral("Weiß"));
        QCOMPARE(first.value(QStringLiteral("address")).toObject().value(QStringLiteral("LEMAIL")).toString(), QStringLiteral("jw@example.org"));
        // The first entry is the one sent with the first code and the e-mail address.
        QCOMPARE(first.value(QStringLiteral("accessCode")).toString(), quiz.codes.at(0));
        // Its marks equal what trueMarks counts for the sample answers.
        QCOMPARE(first.value(QStringLiteral("right")).toInt(), trueMarks(answers()));
        const QJsonArray questions = first.value(QStringLiteral("questions")).toArray();
        QVERIFY(!questions.isEmpty());
        // Each question lists its chosen answers and a boolean "right"; the first question has one
        // chosen answer.
        QCOMPARE(questions.at(0).toObject().value(QStringLiteral("answers")).toArray().size(), 1);
        QVERIFY(questions.at(0).toObject().value(QStringLiteral("right")).isBool());

        const QString audit = auditText(s);
        // One audit line; its count, 2, is the number of submissions in the download.
        QCOMPARE(audit, QStringLiteral("anna|Auskunft|Datenauskunft als JSON-Datei|2\n"));
    }

    // The audit log: newest first, fifty a page; a teacher sees her own
    // lines, an admin everyone's and the server's.
    void auditLogPages()
    {
        // The log entries are written straight into the store, with no pages involved.
        RunningServer s;
        addUser(s, QStringLiteral("anna"));
        addUser(s, QStringLiteral("admin"), true);
        QString error;
        // Entry i gets time s.now + i, so entry 60 is the newest.
        for (int i = 1; i <= 60; ++i)
            QVERIFY(s.store->audit(QStringLiteral("anna"), QStringLiteral("Abgabe gelöscht"), QStringLiteral("Eintrag %1.").arg(i), 1, s.now + i, &error));
        // Ben's line and the server's line must not show for anna, only for the admin.
        QVERIFY(s.store->audit(QStringLiteral("ben"), QStringLiteral("Auskunft"), QStringLiteral("von ben"), 2, s.now, &error));
        QVERIFY(s.store->audit(QStringLiteral("(system)"), QStringLiteral("Aufbewahrung abgelaufen"), QStringLiteral("vom Server"), 3, s.now, &error));

        const AdminSession anna = signIn(s, QStringLiteral("anna"));
        const QString first = text(adminGet(s, anna, QStringLiteral("protokoll")));
        // Worked number: fifty a page, newest first, so page 1 holds entries 60 down to 11.
        QVERIFY(first.contains(QStringLiteral("Einträge 1 bis 50 von 60")));
        QVERIFY(first.indexOf(QLatin1String("Eintrag 60.")) < first.indexOf(QLatin1String("Eintrag 59.")));
        QVERIFY(first.contains(QLatin1String("Eintrag 11.")) && !first.contains(QLatin1String("Eintrag 10.")));
        QVERIFY(first.contains(QStringLiteral("Ältere Einträge")) && !first.contains(QStringLiteral("Neuere Einträge")));
        QVERIFY(!first.contains(QLatin1String("von ben")) && !first.contains(QLatin1String("vom Server")));
        const QString second = text(adminGet(s, anna, QStringLiteral("protokoll?seite=2")));
        // Page 2 holds the remaining ten, entries 10 down to 1.
        QVERIFY(second.contains(QStringLiteral("Einträge 51 bis 60 von 60")) && second.contains(QLatin1String("Eintrag 1.")));
        QVERIFY(second.contains(QStringLiteral("Neuere Einträge")) && !second.contains(QStringLiteral("Ältere Einträge")));

        const QString all = text(adminGet(s, signIn(s, QStringLiteral("admin")), QStringLiteral("protokoll")));
        // The admin sees all of them: 60 + 1 + 1 = 62.
        QVERIFY(all.contains(QLatin1String("von 62")) && all.contains(QLatin1String("von ben")) && all.contains(QLatin1String("vom Server")));
    }

    // After posts, captcha pictures and failed logins, from a participant
    // behind a trusted proxy, no table holds either address in plain; the
    // hashes go within the hour.
    void noClientAddressKept()
    {
        // Loopback is a trusted proxy, so the X-Forwarded-For value counts as the client's
        // address. The higher posts-per-minute limit keeps the repeated posts from being
        // throttled.
        RunningServer s([](ServerConfig &c) {
            c.trustedProxies = {QStringLiteral("127.0.0.1")};
            c.postsPerMinute = 100;
        });
        addUser(s, QStringLiteral("anna"));
        const Published quiz = publishFor(s, QStringLiteral("anna"));
        const httplib::Headers hop = {{"X-Forwarded-For", "203.0.113.9"}};
        auto c = s.client();
        // Captcha pictures for form 4711, requested twice.
        for (int i = 0; i < 2; ++i) {
            const auto picture = c.Get("/quiz/v13/captcha_img.php?id=4711", hop);
            QCOMPARE(picture->status, 200);
        }
        // Two scored posts of the published quiz through the proxy.
        for (int i = 0; i < 2; ++i) {
            const auto r = c.Post("/quiz/v13/quiz.php", hop, formBody(servedFields(s, quiz.id) + answers()).toStdString(), "application/x-www-form-urlencoded");
            QCOMPARE(r->status, 200);
        }
        // A wrong captcha from a browser without its cookie is looked up by the address.
        const auto captcha = c.Post("/quiz/v13/quiz.php", hop,
                                    formBody(hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), true)) + answers() +
                                             Fields{{QStringLiteral("captcha_input"), QStringLiteral("XXXXX")}})
                                        .toStdString(),
                                    "application/x-www-form-urlencoded");
        // A wrong captcha answer is refused with 403.
        QCOMPARE(captcha->status, 403);
        // A failed login for a known user behind the proxy; the next line is one for an unknown
        // user sent directly.
        QCOMPARE(login(c, QStringLiteral("anna"), QStringLiteral("falsch-falsch"), hop)->status, 401);
        QCOMPARE(login(c, QStringLiteral("niemand"), QStringLiteral("falsch-falsch"))->status, 401);
        // A wrong password gives no session cookie; this is anna's second failure.
        QVERIFY(signIn(s, QStringLiteral("anna"), QStringLiteral("falsch-falsch"), hop).cookie.empty());

        const QString all = everyValue(s);
        // Failures are kept per address, but under an "address:" subject instead of the address
        // itself.
        QVERIFY(all.contains(QLatin1String("login_failures.subject=address:")));
        // Neither the forwarded address nor the proxy's own address may appear anywhere in plain
        // text.
        QVERIFY2(!all.contains(QLatin1String("203.0.113.9")) && !all.contains(QLatin1String("127.0.0.1")), qPrintable(all));
        // No submissions column may have "addr" in its name except "address", the participant's
        // own data.
        QSqlRecord columns = s.store->connection().record(QStringLiteral("submissions"));
        for (int i = 0; i < columns.count(); ++i)
            QVERIFY(!columns.fieldName(i).contains(QLatin1String("addr")) || columns.fieldName(i) == QLatin1String("address"));

        // Kept at most an hour: then the next look of the server forgets them.
        s.now += 3600;
        // After an hour, the next forgetAddresses() drops every address-based record.
        s.server->forgetAddresses();
        // The address failures and the captcha addresses are gone, while the two failures stored
        // by user name are kept.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE subject LIKE 'address:%'")), 0);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM captchas WHERE client_addr <> ''")), 0);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE subject = 'user:anna'")), 2);
    }

    // With a notice file, it is served without script and linked from the
    // quiz's page and the result page; without, neither.
    void privacyNotice_data()
    {
        // Runs once with the notice file configured and once without.
        QTest::addColumn<bool>("withNotice");
        QTest::newRow("notice set") << true;
        QTest::newRow("no notice") << false;
    }
    void privacyNotice()
    {
        QFETCH(bool, withNotice);
        // The notice file is written before the server starts, so the server can serve it from the
        // start.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hinweis.html"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html><html lang=\"de\"><title>Hinweis</title><h1>Datenschutz an der Schule</h1></html>");
        f.close();
        // Only the "notice set" row tells the server about the file.
        RunningServer s([&](ServerConfig &c) {
            if (withNotice)
                c.noticeFile = file;
        });
        addUser(s, QStringLiteral("anna"));
        const Published quiz = publishFor(s, QStringLiteral("anna"));
        auto c = s.client();

        // Without a notice, the notice path answers 404.
        const auto notice = c.Get((kBase + "datenschutz").c_str());
        QCOMPARE(notice->status, withNotice ? 200 : 404);
        if (withNotice) {
            QVERIFY(text(notice).contains(QLatin1String("Datenschutz an der Schule")));
            // The notice is served with a Content-Security-Policy that forbids scripts.
            QVERIFY(notice->get_header_value("Content-Security-Policy").find("script-src 'none'") != std::string::npos);
        }
        // The quiz page links one level up, "../datenschutz", to the notice.
        const QString link = QStringLiteral("<a href=\"../datenschutz\">Datenschutzhinweis</a>");
        const auto page = c.Get(pagePath(quiz.id).c_str());
        QCOMPARE(page->status, 200);
        const QString html = text(page);
        QCOMPARE(html.contains(link), withNotice);
        if (withNotice)
            QVERIFY(html.indexOf(link) < html.lastIndexOf(QLatin1String("</body>")) && html.indexOf(link) > html.lastIndexOf(QLatin1String("</form>")));
        // The page still posts and is scored.
        const auto result = postForm(c, hiddenFields(html) + answers());
        // The page posts and is scored whether or not it carries the link.
        QCOMPARE(result->status, 200);
        // The result page links to "datenschutz" without "../".
        QCOMPARE(text(result).contains(QLatin1String("<a href=\"datenschutz\">Datenschutzhinweis</a>")), withNotice);
        QCOMPARE(s.stored(), 1);
    }

    // `purge` deletes once what is past its period and says how much;
    // `results --user` writes only that teacher's quizzes' rows.
    void commandLine()
    {
        // The program runs as its own process on the real clock, so the server's clock is set
        // relative to real time.
        const qint64 realNow = QDateTime::currentSecsSinceEpoch();
        // The first submissions are stored 400 days back.
        RunningServer s({}, [&](RunningServer &r) { r.now = realNow - 400 * 86400; });
        addUser(s, QStringLiteral("anna"));
        addUser(s, QStringLiteral("ben"));
        const Published annas = publishFor(s, QStringLiteral("anna"));
        const Published bens = publishFor(s, QStringLiteral("ben"));
        // Two old submissions: one in anna's quiz and one on the classic form.
        take(s, annas.id, person(QStringLiteral("Alt"), QStringLiteral("A")));
        takeClassic(s, person(QStringLiteral("Alt"), QStringLiteral("K")));
        // The newer two, one day back, should survive purge.
        s.now = realNow - 86400;
        take(s, annas.id, person(QStringLiteral("Neu"), QStringLiteral("A")));
        take(s, bens.id, person(QStringLiteral("Neu"), QStringLiteral("B")));

        QString out;
        // Anna's results hold her old and her new submission, and every row names her quiz.
        QCOMPARE(program(s, {QStringLiteral("results"), QStringLiteral("--user"), QStringLiteral("anna"), QStringLiteral("--format"), QStringLiteral("json")}, &out), 0);
        QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        for (const QJsonValue &row : rows)
            QCOMPARE(row.toObject().value(QStringLiteral("quiz")).toString(), annas.id);
        // An unknown user makes the results command exit with 1.
        QCOMPARE(program(s, {QStringLiteral("results"), QStringLiteral("--user"), QStringLiteral("niemand")}, &out), 1);

        // The first purge deletes the two old submissions, reports each source and the total, and
        // writes one "(system)" audit line for each.
        QCOMPARE(program(s, {QStringLiteral("purge")}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("Quiz %1").arg(annas.id)) && out.contains(QStringLiteral("Formulare ohne veröffentlichtes Quiz: 1 Abgaben gelöscht")) &&
                     out.contains(QStringLiteral("Gelöscht: 2 Abgaben")),
                 qPrintable(out));
        QCOMPARE(s.stored(), 2);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE user_name = '(system)'")), 2);
        // Run again, nothing is past its period any more, so the total is 0.
        QCOMPARE(program(s, {QStringLiteral("purge")}, &out), 0);
        QVERIFY(out.contains(QStringLiteral("Gelöscht: 0 Abgaben")));
        // With "--form 1" the command is expected to exit with 2.
        QCOMPARE(program(s, {QStringLiteral("purge"), QStringLiteral("--form"), QStringLiteral("1")}, &out), 2);
    }

    // Every page and form of this part: without a session, for another
    // teacher, the owner and an admin; every form also without or with a
    // wrong token. Whatever is refused changes nothing.
    void authorisation_data()
    {
        // One row per method, page, user and token; status is the expected answer, and changes
        // says whether data may have changed.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path"); // %Q: the quiz, %S: its submission
        QTest::addColumn<QString>("who");  // none, other, owner, admin
        QTest::addColumn<QString>("csrf"); // right, missing, wrong
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("changes");
        // The quiz pages take both GET and POST on the same paths.
        const QStringList quizGets = {QStringLiteral("quiz/%Q/aufbewahrung"), QStringLiteral("quiz/%Q/loeschen"), QStringLiteral("quiz/%Q/abgabe/%S/loeschen")};
        const QStringList quizPosts = quizGets;
        const QStringList areaGets = {QStringLiteral("datenschutz?suche=Erika"), QStringLiteral("datenschutz/auskunft?suche=Erika"),
                                      QStringLiteral("datenschutz/loeschen?suche=Erika"), QStringLiteral("protokoll")};
        // Each row name joins the four inputs, so a failure shows which combination failed.
        auto row = [](const QString &method, const QString &path, const QString &who, const QString &csrf, int status, bool changes) {
            QTest::addRow("%s %s %s %s", qPrintable(method), qPrintable(path), qPrintable(who), qPrintable(csrf))
                << method << path << who << csrf << status << changes;
        };
        for (const QString &p : quizGets) {
            // Without a session, a GET is redirected with 303 and a POST is refused with 401.
            row(QStringLiteral("GET"), p, QStringLiteral("none"), QString(), 303, false);
            // Another teacher gets 404 for the owner's quiz, the same answer as for a quiz that
            // does not exist.
            row(QStringLiteral("GET"), p, QStringLiteral("other"), QString(), 404, false);
            row(QStringLiteral("GET"), p, QStringLiteral("owner"), QString(), 200, false);
            row(QStringLiteral("GET"), p, QStringLiteral("admin"), QString(), 200, false);
        }
        for (const QString &p : quizPosts) {
            row(QStringLiteral("POST"), p, QStringLiteral("none"), QStringLiteral("right"), 401, false);
            row(QStringLiteral("POST"), p, QStringLiteral("other"), QStringLiteral("right"), 404, false);
            // The owner's form post is refused with 403 when the token is left empty or is wrong,
            // and nothing changes.
            row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("missing"), 403, false);
            row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("wrong"), 403, false);
            row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("right"), 303, true);
            row(QStringLiteral("POST"), p, QStringLiteral("admin"), QStringLiteral("right"), 303, true);
        }
        for (const QString &p : areaGets) {
            row(QStringLiteral("GET"), p, QStringLiteral("none"), QString(), 303, false);
            // Another teacher's search finds nothing of the owner's.
            row(QStringLiteral("GET"), p, QStringLiteral("other"), QString(), 200, false);
            row(QStringLiteral("GET"), p, QStringLiteral("owner"), QString(), 200, false);
            row(QStringLiteral("GET"), p, QStringLiteral("admin"), QString(), 200, false);
        }
        const QString p = QStringLiteral("datenschutz/loeschen");
        row(QStringLiteral("POST"), p, QStringLiteral("none"), QStringLiteral("right"), 401, false);
        // Another teacher's delete post returns 303 like the owner's, but its search finds none of
        // the owner's submissions, so nothing is deleted.
        row(QStringLiteral("POST"), p, QStringLiteral("other"), QStringLiteral("right"), 303, false);
        row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("missing"), 403, false);
        row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("wrong"), 403, false);
        row(QStringLiteral("POST"), p, QStringLiteral("owner"), QStringLiteral("right"), 303, true);
        row(QStringLiteral("POST"), p, QStringLiteral("admin"), QStringLiteral("right"), 303, true);
    }
    // Each row starts a fresh server with one quiz and one submission.
    void authorisation()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(QString, csrf);
        QFETCH(int, status);
        QFETCH(bool, changes);
        RunningServer s;
        // The names in the "who" column are the account names themselves.
        addUser(s, QStringLiteral("owner"));
        addUser(s, QStringLiteral("other"));
        addUser(s, QStringLiteral("admin"), true);
        const Published quiz = publishFor(s, QStringLiteral("owner"));
        take(s, quiz.id, person(QStringLiteral("Erika"), QStringLiteral("Mustermann")));
        const qint64 sid = submissionIds(s).first();
        // The placeholders become the real quiz id and submission id.
        path.replace(QLatin1String("%Q"), quiz.id).replace(QLatin1String("%S"), QString::number(sid));

        AdminSession session;
        // "none" sends no session at all.
        if (who != QLatin1String("none"))
            session = signIn(s, who);
        // A POST carries every field these forms read: "tage" for the period, "suche" and "ids"
        // for the search delete.
        auto send = [&]() {
            if (method == QLatin1String("GET"))
                return adminGet(s, session, path);
            Fields fields = {{QStringLiteral("tage"), QStringLiteral("30")},
                             {QStringLiteral("suche"), QStringLiteral("Erika")},
                             {QStringLiteral("ids"), QString::number(sid)}};
            // "missing" adds an empty csrf field, and "wrong" adds a different value; "right" adds
            // no csrf field here.
            if (csrf == QLatin1String("missing"))
                fields.append({QStringLiteral("csrf"), QString()});
            else if (csrf == QLatin1String("wrong"))
                fields.append({QStringLiteral("csrf"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")});
            return adminPost(s, session, path, fields);
        };
        const httplib::Result r = send();
        QVERIFY(r);
        QCOMPARE(r->status, status);
        // A deletion makes stored() differ from 1, and a set period makes retention_days non-zero;
        // either one counts as a change.
        const bool changed = s.stored() != 1 || count(s, QStringLiteral("SELECT retention_days FROM quizzes")) != 0;
        QCOMPARE(changed, changes);
        // A page another teacher may see must not show the owner's participant.
        if (who == QLatin1String("other") && status == 200)
            QVERIFY(!text(r).contains(QLatin1String("Mustermann")));
    }
};

// QTEST_MAIN supplies main(), which runs every private slot of the class in order.
QTEST_MAIN(TestServerPrivacy)
#include "tst_serverprivacy.moc"
