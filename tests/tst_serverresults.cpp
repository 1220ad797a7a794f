// The results area's quiz pages over HTTP on loopback: Meine Quizze with
// its counts and states, a quiz's results paged, sorted and filtered in the
// database, one submission with its answers and key, and the CSV export;
// who may open which of them.

#include "publishfixture.h"
#include "serverrunner.h"

#include <QRegularExpression>
#include <QtTest>
#include <ctime>

using namespace PublishFixture;

namespace {

// A submission of a published quiz, stored directly: three questions, the
// first `right` of them right.
qint64 storeSubmission(RunningServer &s, const QString &quizId, int version, const QString &time, const QString &name, int right,
                       bool late = false)
{
    // Builds the record by hand instead of through the served form, so a test can set the time,
    // version, name, score and late mark of each row; form id and subject are the same for every
    // call.
    Submission sub;
    sub.formId = QStringLiteral("1");
    sub.subject = QStringLiteral("Test");
    sub.serverKey = true;
    sub.quizId = quizId;
    sub.quizVersion = version;
    sub.late = late;
    // Only the family name varies; every submission has the first name Kim, so sorting by name
    // orders by the `name` argument alone.
    sub.address = {{QStringLiteral("LName"), name}, {QStringLiteral("LVorname"), QStringLiteral("Kim")}};
    // Marks the first `right` questions right and the rest wrong: right = 2 gives right, right,
    // wrong.
    for (int k = 0; k < 3; ++k) {
        QuestionResult q;
        q.type = QStringLiteral("TSimpleQuestion");
        q.text = QStringLiteral("Frage %1").arg(k + 1);
        q.answers = {QStringLiteral("Antwort %1").arg(k + 1)};
        q.right = k < right;
        sub.questions << q;
    }
    // The totals must agree with the marks above: `right` of 3 scored, so the list's average for
    // scores 3 and 2 is (3 + 2) / 6 = 83,3 %.
    sub.right = right;
    sub.scored = 3;
    qint64 id = 0;
    QString error;
    // A failed save only warns and returns id 0, so a later comparison against that id fails
    // rather than the helper itself.
    if (!s.store->saveSubmission(sub, time, &id, &error))
        qWarning("not stored: %s", qPrintable(error));
    return id;
}

// Gives an empty string when the request failed, so the callers' contains checks fail instead of
// dereferencing a missing response.
QString text(const httplib::Result &r)
{
    return r ? QString::fromUtf8(QByteArray::fromStdString(r->body)) : QString();
}

// The submission ids of a results page, in the order of its rows.
QList<qint64> rowIds(const QString &page)
{
    // Static so the pattern is compiled once for all rows; it counts only row headers that link to
    // a submission page and captures the id after /abgabe/, in page order.
    static const QRegularExpression row(QStringLiteral("<th scope=\"row\"><a href=\"[^\"]*/abgabe/(\\d+)\">"));
    QList<qint64> ids;
    auto it = row.globalMatch(page);
    while (it.hasNext())
        ids << it.next().captured(1).toLongLong();
    return ids;
}

// Stored times are ISO text in UTC: 1765324800 gives 2025-12-10T00:00:00Z.
QString iso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

class TestServerResults : public QObject
{
    Q_OBJECT

private:
    // Shared by every data row of pagingSortingAndFilter: the first row fills these, later rows
    // reuse them, and cleanupTestCase releases the server.
    std::unique_ptr<RunningServer> m_listServer;
    // ids[i] is the id of the submission made in loop step i, so expected rows can be named by i.
    QList<qint64> m_listIds; // by i
    Published m_listQuiz;
    AdminSession m_listSession;

private slots:
    // Destroys the shared server once all tests have run, not after each row.
    void cleanupTestCase() { m_listServer.reset(); }

    void initTestCase()
    {
        // Dates are typed and shown in the server's zone, an hour ahead of
        // UTC in winter here: a day's bounds are not UTC midnight.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // Every test needs the accounts set up; if this fails no test runs.
        QVERIFY(Accounts::init());
    }

    // Every page of a quiz: without a session to the sign-in, another
    // teacher's quiz as if it did not exist, the owner's and an admin's
    // open; a submission id of another quiz is not found either.
    void authorisation()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        addUser(s, QStringLiteral("kollege"));
        addUser(s, QStringLiteral("admin"), true);
        auto c = s.client();
        const Published quiz = publishAs(s, token(c, QStringLiteral("lehrerin")));
        const Published other = publishAs(s, token(c, QStringLiteral("kollege")));
        QCOMPARE(takeQuiz(s, quiz.id, answers())->status, 200);
        QCOMPARE(takeQuiz(s, other.id, answers())->status, 200);
        // Each quiz was taken once, so `count`, which reads the first column of the first row,
        // yields that submission's id here.
        const QString sid = QString::number(count(s, QStringLiteral("SELECT id FROM submissions WHERE quiz_id = '%1'").arg(quiz.id)));
        const QString otherSid = QString::number(count(s, QStringLiteral("SELECT id FROM submissions WHERE quiz_id = '%1'").arg(other.id)));

        // Signs each user in once; every case below reuses these sessions.
        const QMap<QString, AdminSession> sessions = {{QStringLiteral("lehrerin"), signIn(s, QStringLiteral("lehrerin"))},
                                                      {QStringLiteral("kollege"), signIn(s, QStringLiteral("kollege"))},
                                                      {QStringLiteral("admin"), signIn(s, QStringLiteral("admin"))}};
        const QString q = QStringLiteral("quiz/") + quiz.id;
        struct Case
        {
            QString path;
            int none, owner, colleague, admin;
        };
        // Statuses per case: without a session, as owner, as another teacher, as admin. The empty
        // path is the quiz list, which every signed-in user may open; a submission id of another
        // quiz, or one not stored, is 404 even for its owner and an admin.
        const QList<Case> cases = {
            {QString(), 303, 200, 200, 200},
            {q, 303, 200, 404, 200},
            {q + QStringLiteral("?seite=2&sortierung=name&richtung=auf&version=1&von=2025-12-01&bis=2025-12-31"), 303, 200, 404, 200},
            {q + QStringLiteral("/abgabe/") + sid, 303, 200, 404, 200},
            {q + QStringLiteral("/abgabe/") + otherSid, 303, 404, 404, 404},
            {q + QStringLiteral("/abgabe/999999"), 303, 404, 404, 404},
            {q + QStringLiteral("/export.csv"), 303, 200, 404, 200},
            {QStringLiteral("quiz/unbekannt/export.csv"), 303, 404, 404, 404},
        };
        for (const Case &k : cases) {
            // Sent through the plain client with no session, so the server must redirect with 303.
            const auto anonymous = c.Get(adminPath(k.path).c_str());
            QVERIFY(anonymous);
            QCOMPARE(anonymous->status, k.none);
            const QList<QPair<QString, int>> expected = {
                {QStringLiteral("lehrerin"), k.owner}, {QStringLiteral("kollege"), k.colleague}, {QStringLiteral("admin"), k.admin}};
            for (const auto &[user, status] : expected) {
                const auto r = adminGet(s, sessions[user], k.path);
                QVERIFY(r);
                // The message names path, user and status, so a failing case shows which of the
                // twelve checks broke.
                QVERIFY2(r->status == status, qPrintable(QStringLiteral("%1 as %2: %3").arg(k.path, user).arg(r->status)));
            }
        }
        // The list holds only one's own quizzes; an admin's all, with owners.
        const QString own = text(adminGet(s, sessions[QStringLiteral("lehrerin")], QString()));
        // The teacher's list must not leak the colleague's quiz id.
        QVERIFY(own.contains(quiz.id) && !own.contains(other.id));
        const QString all = text(adminGet(s, sessions[QStringLiteral("admin")], QString()));
        QVERIFY(all.contains(quiz.id) && all.contains(other.id));
        // Only the admin's list has an owner column, filled with the colleague's user name for
        // that quiz.
        QVERIFY(all.contains(QLatin1String("<th scope=\"col\">Besitzer</th>")) && all.contains(QLatin1String("<td>kollege</td>")));
    }

    // Counts and averages per quiz, and whether each takes answers now.
    void quizList()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        struct Case
        {
            QString update; // the rules set on the quiz
            QList<int> rights;
            QString state, submissions, average;
        };
        // Opening and closing times are set against the server's own clock, so the states below do
        // not depend on when the test runs.
        const qint64 now = s.now;
        // Averages are right / (3 × submissions): {0, 0, 3} gives 3 / 9 = 33,3 %, {1} gives 1 / 3
        // = 33,3 %. No submissions shows 0 and a dash. Closing at exactly now already counts as
        // closed.
        const QList<Case> cases = {
            {QString(), {3, 2}, QStringLiteral("offen"), QStringLiteral("2"), QStringLiteral("83,3 %")},
            {QStringLiteral("open_until = %1").arg(now + 3600), {1}, QStringLiteral("offen (bis "), QStringLiteral("1"), QStringLiteral("33,3 %")},
            {QStringLiteral("open_from = %1").arg(now + 3600), {}, QStringLiteral("noch nicht offen (ab "), QStringLiteral("0"), QStringLiteral("–")},
            {QStringLiteral("open_until = %1").arg(now), {0, 0, 3}, QStringLiteral("geschlossen (seit "), QStringLiteral("3"), QStringLiteral("33,3 %")},
            {QStringLiteral("withdrawn_at = %1").arg(now - 60), {3}, QStringLiteral("zurückgezogen"), QStringLiteral("1"), QStringLiteral("100,0 %")},
        };
        QStringList ids;
        for (const Case &k : cases) {
            const Published p = publishAs(s, t);
            ids << p.id;
            // The rules are changed in the database after publishing, since publishing alone sets
            // none of them.
            if (!k.update.isEmpty())
                query(s, QStringLiteral("UPDATE quizzes SET %1 WHERE id = '%2'").arg(k.update, p.id));
            for (int right : k.rights)
                storeSubmission(s, p.id, 1, iso(now), QStringLiteral("Muster"), right);
        }
        const QString page = text(adminGet(s, signIn(s, QStringLiteral("lehrerin")), QString()));
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case &k = cases[i];
            // Matches the quiz's row by its id: the version cell must read 1, one cell is skipped,
            // then the state, the count and the average are captured.
            const QRegularExpression row(QStringLiteral("<tr><th scope=\"row\"><a href=\"[^\"]*/admin/quiz/%1\">[^<]*</a></th>"
                                                        "<td class=\"num\">1</td><td>[^<]*</td><td>([^<]*)</td>"
                                                        "<td class=\"num\">(\\d+)</td><td class=\"num\">([^<]*)</td></tr>")
                                             .arg(ids[i]));
            const auto m = row.match(page);
            QVERIFY2(m.hasMatch(), qPrintable(ids[i] + QLatin1Char('\n') + page));
            // Dated states end with a time that depends on the clock, so only their start is
            // compared.
            QVERIFY2(m.captured(1).startsWith(k.state), qPrintable(m.captured(1)));
            QCOMPARE(m.captured(2), k.submissions);
            QCOMPARE(m.captured(3), k.average);
        }
        // A teacher without quizzes is told how to get one.
        addUser(s, QStringLiteral("neu"));
        // A new teacher with no quiz gets a hint instead of an empty table.
        QVERIFY(text(adminGet(s, signIn(s, QStringLiteral("neu")), QString())).contains(QStringLiteral("noch kein Quiz veröffentlicht")));
    }

    // 120 submissions, one an hour from 2025-12-10 00:00 UTC, versions 1
    // and 2 alternating, names Name000..Name119 reversed against time,
    // scores 0..3 in turn: each page has the rows the order and filter
    // pick, 50 at most.
    void pagingSortingAndFilter_data()
    {
        // Row i of the data was stored at 2025-12-10 00:00 UTC plus i hours, with version 1 for
        // even i and 2 for odd i, name Name(119 − i) and score i % 4.
        QTest::addColumn<QString>("params");
        QTest::addColumn<QList<int>>("expected"); // the first rows' numbers i
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QString>("ariaSort");
        // 120 rows at 50 per page give 3 pages; newest first means i = 119, 118, …
        QTest::newRow("newest first by default") << QString() << QList<int>{119, 118, 117} << 50 << QStringLiteral("Seite 1 von 3")
                                                 << QStringLiteral("Zeit|descending");
        // Page 1 holds i = 119..70, page 2 holds 69..20, page 3 the remaining 20 rows 19..0.
        QTest::newRow("last page") << QStringLiteral("seite=3") << QList<int>{19, 18} << 20 << QStringLiteral("Seite 3 von 3") << QString();
        // A page number past the end is clamped to the last page, not answered with an empty one.
        QTest::newRow("a page past the end is the last") << QStringLiteral("seite=99") << QList<int>{19} << 20 << QStringLiteral("Seite 3 von 3")
                                                         << QString();
        QTest::newRow("oldest first") << QStringLiteral("sortierung=zeit&richtung=auf") << QList<int>{0, 1, 2} << 50
                                      << QStringLiteral("Seite 1 von 3") << QStringLiteral("Zeit|ascending");
        // Name000 belongs to i = 119, so ascending names run against time; sorting by name is
        // ascending without a direction given.
        QTest::newRow("by name") << QStringLiteral("sortierung=name") << QList<int>{119, 118} << 50 << QString()
                                 << QStringLiteral("Name oder Zugangscode|ascending");
        // Rows 51..100 by name start at Name050, which is i = 69.
        QTest::newRow("by name, second page") << QStringLiteral("sortierung=name&richtung=auf&seite=2") << QList<int>{69, 68} << 50
                                              << QStringLiteral("Seite 2 von 3") << QString();
        // Scores i % 4 of 3; among equal ones the newest first.
        QTest::newRow("best first") << QStringLiteral("sortierung=ergebnis") << QList<int>{119, 115, 111} << 50 << QString()
                                    << QStringLiteral("Ergebnis|descending");
        // Ascending, ties go oldest first: score 0 at i = 0, 4, 8, so the tie order follows the
        // direction.
        QTest::newRow("worst first") << QStringLiteral("sortierung=ergebnis&richtung=auf") << QList<int>{0, 4, 8} << 50 << QString()
                                     << QStringLiteral("Ergebnis|ascending");
        // Only odd i, 60 rows, so two pages.
        QTest::newRow("version 2") << QStringLiteral("version=2") << QList<int>{119, 117} << 50 << QStringLiteral("Seite 1 von 2") << QString();
        // 11 December in Berlin: 10 December 23:00 UTC to 11 December 23:00 UTC.
        QTest::newRow("one day") << QStringLiteral("von=2025-12-11&bis=2025-12-11") << QList<int>{46, 45} << 24
                                 << QStringLiteral("Seite 1 von 1") << QString();
        QTest::newRow("one day, oldest first") << QStringLiteral("von=2025-12-11&bis=2025-12-11&richtung=auf&sortierung=zeit")
                                               << QList<int>{23, 24} << 24 << QString() << QString();
        // 14 December in Berlin starts at i = 95; the even i from 96 to 118 are 12 rows.
        QTest::newRow("from a day on, version 1") << QStringLiteral("von=2025-12-14&version=1") << QList<int>{118, 116} << 12
                                                  << QStringLiteral("Seite 1 von 1") << QString();
        // Berlin's 10 December ends at 23:00 UTC, so i = 0..22, 23 rows.
        QTest::newRow("until a day") << QStringLiteral("bis=2025-12-10") << QList<int>{22, 21} << 23 << QString() << QString();
        QTest::newRow("nothing matches") << QStringLiteral("von=2026-01-01") << QList<int>{} << 0 << QStringLiteral("Keine Abgabe passt")
                                         << QString();
        // An invalid version and an impossible date are reported on the page and ignored, so all
        // 120 rows are listed in the default order.
        QTest::newRow("unknown version and date are named, not used")
            << QStringLiteral("version=7&von=2025-13-45") << QList<int>{119} << 50 << QStringLiteral("Die Version „7“ gibt es nicht") << QString();
        // An unknown order falls back to time descending and a negative page to page 1.
        QTest::newRow("unknown order is time") << QStringLiteral("sortierung=x&seite=-4") << QList<int>{119} << 50 << QStringLiteral("Seite 1 von 3")
                                               << QString();
    }
    void pagingSortingAndFilter()
    {
        QFETCH(QString, params);
        QFETCH(QList<int>, expected);
        QFETCH(int, rowCount);
        QFETCH(QString, pageText);
        QFETCH(QString, ariaSort);
        // One server for every row: the 120 submissions are made once.
        std::unique_ptr<RunningServer> &s = m_listServer;
        QList<qint64> &ids = m_listIds;
        Published &quiz = m_listQuiz;
        AdminSession &session = m_listSession;
        // QtTest runs the data rows in order on one object, so the first row builds the server and
        // the later rows find it here.
        if (!s) {
            s = std::make_unique<RunningServer>();
            addUser(*s, QStringLiteral("lehrerin"));
            auto c = s->client();
            quiz = publishAs(*s, token(c, QStringLiteral("lehrerin")));
            // Raises the quiz's current version to 2, so the odd rows' submissions belong to a
            // version the quiz has.
            query(*s, QStringLiteral("UPDATE quizzes SET version = 2 WHERE id = '%1'").arg(quiz.id));
            const qint64 start = 1765324800; // 2025-12-10T00:00:00Z
            for (int i = 0; i < 120; ++i)
                ids << storeSubmission(*s, quiz.id, 1 + i % 2, iso(start + i * 3600), QStringLiteral("Name%1").arg(119 - i, 3, 10, QLatin1Char('0')),
                                       i % 4);
            // Another quiz's submissions are never listed.
            storeSubmission(*s, QStringLiteral("fremd"), 1, iso(start + 7200), QStringLiteral("Fremd"), 3);
            session = signIn(*s, QStringLiteral("lehrerin"));
        }
        // A query string is appended only when the row has parameters.
        const auto r = adminGet(*s, session, QStringLiteral("quiz/") + quiz.id + (params.isEmpty() ? QString() : QLatin1Char('?') + params));
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QString page = text(r);
        const QList<qint64> rows = rowIds(page);
        QCOMPARE(rows.size(), rowCount);
        for (qsizetype k = 0; k < expected.size(); ++k)
            QVERIFY2(rows.value(k) == ids[expected[k]], qPrintable(QStringLiteral("row %1: %2, not i=%3").arg(k).arg(ids.indexOf(rows.value(k))).arg(expected[k])));
        if (!pageText.isEmpty())
            QVERIFY2(page.contains(pageText), qPrintable(page));
        if (!ariaSort.isEmpty()) {
            // Collects every column header that carries aria-sort, as label and value; exactly one
            // header may be marked.
            const QRegularExpression sorted(QStringLiteral("<th scope=\"col\"[^>]* aria-sort=\"([a-z]+)\"><a [^>]*>([^<]*)</a>"));
            const auto all = sorted.globalMatch(page);
            QStringList found;
            for (auto it = all; it.hasNext();) {
                const auto m = it.next();
                found << m.captured(2) + QLatin1Char('|') + m.captured(1);
            }
            QCOMPARE(found, QStringList{ariaSort});
        }
        // The links keep the filter: the next page's link carries it.
        if (params.contains(QLatin1String("version=2")))
            QVERIFY(page.contains(QLatin1String("version=2&amp;seite=2")));
    }

    // One submission taken through the served page: its questions with the
    // participant's answers, marks and the published key's right answers;
    // hostile names shown as text.
    void submissionPage()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published quiz = publishAs(s, token(c, QStringLiteral("lehrerin")));
        Fields given = answers();
        // Replaces the fixture's family name with markup and adds a first name with an ampersand
        // and quotes, to check escaping on both pages.
        given.removeIf([](const auto &f) { return f.first == QLatin1String("LName"); });
        given.append({QStringLiteral("LName"), QStringLiteral("<script>alert(1)</script>")});
        given.append({QStringLiteral("LVorname"), QStringLiteral("Ada & \"Bob\"")});
        QCOMPARE(takeQuiz(s, quiz.id, given)->status, 200);
        // The quiz was taken once, so this is the one submission's id.
        const QString sid = QString::number(count(s, QStringLiteral("SELECT id FROM submissions WHERE quiz_id = '%1'").arg(quiz.id)));
        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));

        const QString list = text(adminGet(s, session, QStringLiteral("quiz/") + quiz.id));
        // The list shows family name, comma, first name, each escaped.
        const QString escapedName = QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;, Ada &amp; &quot;Bob&quot;");
        QVERIFY2(list.contains(escapedName), qPrintable(list));
        QVERIFY(!list.contains(QLatin1String("<script")));
        // The number of right marks the fixture's answers get of the six questions; the pages
        // below must show the same.
        const int right = trueMarks(answers());
        QVERIFY(list.contains(QStringLiteral("<td class=\"num\">%1 von 6</td>").arg(right)));
        QVERIFY(list.contains(QStringLiteral("Schlüssel des Servers")));
        // Every action link of the quiz must be present and point under the quiz's admin path.
        for (const QString &link : {QStringLiteral("/statistik"), QStringLiteral("/export.csv"), QStringLiteral("/export.xlsx"),
                                    QStringLiteral("/neu-bewerten"), QStringLiteral("/aufbewahrung"), QStringLiteral("/loeschen")})
            QVERIFY2(list.contains(QStringLiteral("href=\"/quiz/v13/admin/quiz/%1%2\"").arg(quiz.id, link)), qPrintable(link));

        const auto r = adminGet(s, session, QStringLiteral("quiz/%1/abgabe/%2").arg(quiz.id, sid));
        QCOMPARE(r->status, 200);
        const QString page = text(r);
        QVERIFY(!page.contains(QLatin1String("<script")));
        QVERIFY(page.contains(QLatin1String("<dt>Name</dt><dd>&lt;script&gt;alert(1)&lt;/script&gt;</dd>")));
        QVERIFY(page.contains(QLatin1String("<dt>Vorname</dt><dd>Ada &amp; &quot;Bob&quot;</dd>")));
        // The percentage rounds half up: (right × 200 + 6) / 12 is right × 100 / 6 rounded, so 5
        // gives 1006 / 12 = 83 and 1 gives 206 / 12 = 17.
        QVERIFY(page.contains(QStringLiteral("<dt>Ergebnis</dt><dd>%1 von 6 (%2 %)</dd>").arg(right).arg((right * 200 + 6) / 12)));
        QVERIFY(page.contains(QLatin1String("<dt>Version</dt><dd>1</dd>")));
        QVERIFY(page.contains(QStringLiteral("<dt>Verspätet</dt><dd>nein</dd>")));
        // One heading per question; right and wrong marks together make all six.
        QCOMPARE(page.count(QStringLiteral("<h3 id=")), 6);
        QCOMPARE(page.count(QStringLiteral("✓ richtig")), right);
        QCOMPARE(page.count(QStringLiteral("✗ falsch")), 6 - right);
        // The typed answer and the key's: Hamburg given, München expected.
        QVERIFY(page.contains(QLatin1String("<dt>Antwort</dt><dd>Hamburg</dd>")));
        QVERIFY2(page.contains(QStringLiteral("<dt>Richtige Antwort</dt><dd>München</dd>")), qPrintable(page));
        // The server's key is stored with the quiz, so no expected answer is shown as unknown.
        QVERIFY(!page.contains(QLatin1String("nicht bekannt")));
        QVERIFY(page.contains(QStringLiteral("href=\"/quiz/v13/admin/quiz/%1/abgabe/%2/loeschen\">Diese Abgabe löschen</a>").arg(quiz.id, sid)));
    }

    // The CSV as "pruvex-server results" writes it, of this quiz's
    // submissions only, named after the quiz and the day.
    void csvExport()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        const Published quiz = publishAs(s, t);
        // A second quiz of the same teacher, taken once, whose submission must stay out of the
        // export.
        const Published other = publishAs(s, t);
        // A title with a colon, a slash and quotes, to check how the file name is made.
        query(s, QStringLiteral("UPDATE quizzes SET title = 'Erdkunde: Test/1 \"Nord\"' WHERE id = '%1'").arg(quiz.id));
        QCOMPARE(takeQuiz(s, quiz.id, answers())->status, 200);
        QCOMPARE(takeQuiz(s, other.id, answers())->status, 200);
        // One minute later, late, and with a name that begins with an equals sign.
        storeSubmission(s, quiz.id, 1, iso(s.now + 60), QStringLiteral("=SUMME(A1)"), 2, true);

        const auto r = adminGet(s, signIn(s, QStringLiteral("lehrerin")), QStringLiteral("quiz/%1/export.csv").arg(quiz.id));
        QCOMPARE(r->status, 200);
        QCOMPARE(r->get_header_value("Content-Type"), std::string("text/csv; charset=utf-8"));
        // 2025-12-10 in Berlin; the characters a file name may not hold replaced.
        const QString disposition = QString::fromStdString(r->get_header_value("Content-Disposition"));
        // Colon, slash and quote each become an underscore, so the title gives "Erdkunde_ Test_1
        // _Nord_"; more parameters follow after the semicolon.
        QVERIFY2(disposition.startsWith(QLatin1String("attachment; filename=\"Erdkunde_ Test_1 _Nord_ 2025-12-10.csv\";")),
                 qPrintable(disposition));
        QString error;
        QList<Store::Row> rows;
        // The store's rows of this quiz only, so the served body must equal what
        // ResultsExport::csv writes for exactly these two.
        for (const Store::Row &row : s.store->submissions(QString(), &error))
            if (row.quizId == quiz.id)
                rows << row;
        QCOMPARE(rows.size(), 2);
        const QByteArray csv = QByteArray::fromStdString(r->body);
        QCOMPARE(csv, ResultsExport::csv(rows));
        const QList<QByteArray> lines = csv.split('\n');
        // The body ends with a newline, so splitting on it leaves an empty last element.
        QCOMPARE(lines.size(), 4); // heading, two rows, the empty rest
        // The row stored above: its name is prefixed with an apostrophe so spreadsheets take it as
        // text, and its late mark reads ja.
        QVERIFY(lines[2].contains("\"'=SUMME(A1)\"") && lines[2].contains("\"ja\""));
    }
};

QTEST_GUILESS_MAIN(TestServerResults)
#include "tst_serverresults.moc"
