// The statistics of a quiz version, the Excel export and regrading, over
// HTTP on loopback and through the store: a small class's figures against
// a table computed by hand, the rows that the statistics are summed from,
// a corrected key applied to stored submissions, and who may do what.

#include "publishfixture.h"
#include "serverrunner.h"
#include "statistics.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace PublishFixture;
namespace QS = QuizStatistics;

namespace {

// One participant of the class: the answers to the sample quiz's six
// questions. Choice answers name options, several joined by ",", the two
// fields of the last question by "|".
struct Answers
{
    // One string per question in the quiz's order; submission() splits each into the list of given
    // answers.
    const char *river, *elbe, *capital, *mountain, *neighbours, *seas;
};

// The class. Marks (1 right), from the sample quiz's key:
//  #   Fluss Elbe Hauptst. Berg Nachbarn Meere  Punkte
//  1     1    1     1       1     1       1      6
//  2     1    1     1       1     1       1      6   ("münchen " as München)
//  3     1    1     1       1     0       1      5
//  4     1    0     0       1     1       1      4
//  5     1    1     1       0     1       0      4
//  6     1    1     0       1     1       1      5
//  7     1    0     1       1     1       1      5
//  8     0    1     1       1     1       0      4
//  9     1    1     0       1     0       1      4
// 10     1    0     1       0     1       1      4
// 11     0    1     0       1     1       0      3
// 12     1    1     1       1     1       1      6
// 13     0    0     0       1     0       1      2
// 14     1    1     1       0     1       0      4
// 15     0    0     0       0     0       0      0
// 16     1    1     1       1     1       1      6
// 17     0    1     0       1     1       1      4
// 18     1    0     1       1     0       1      4
// 19     0    0     0       0     0       1      1
// 20     0    1     1       1     1       1      5
// right 13   13    12      15    14      15
const char *const kElbe = "Dresden,Magdeburg,Hamburg";
// All four options of the neighbours question, chosen together by most rows of the class.
const char *const kNeighbours = "Dänemark,Polen,Belgien,Schweiz";
// Entry k is row k + 1 of the table above; statisticsOfAClass stores the first 19 before the last.
const Answers kClass[] = {
    {"Rhein", kElbe, "München", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Rhein", kElbe, "münchen ", "Zugspitze", kNeighbours, "Ostsee|Nordsee"},
    {"Rhein", kElbe, "München", "Zugspitze", "Dänemark,Polen", "Nordsee|Ostsee"},
    {"Rhein", "Dresden", "Muenchen", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Rhein", kElbe, "München", "Watzmann", kNeighbours, "Nordsee|"},
    {"Rhein", kElbe, "Nürnberg", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Rhein", "Dresden,Hamburg", "München", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Donau", kElbe, "München", "Zugspitze", kNeighbours, "Mittelmeer|Ostsee"},
    {"Rhein", kElbe, "Muenchen", "Zugspitze", "Dänemark,Italien", "Nordsee|Ostsee"},
    {"Rhein", "Köln", "München", "Brocken", kNeighbours, "Nordsee|Ostsee"},
    {"Donau", kElbe, "muenchen", "Zugspitze", kNeighbours, "Ostsee|"},
    {"Rhein", kElbe, "München", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Elbe", "Dresden,Köln", "Augsburg", "Zugspitze", "Polen", "Nordsee|Ostsee"},
    {"Rhein", kElbe, "München", "Feldberg", kNeighbours, "Atlantik|Ostsee"},
    {"Donau", "Köln,Nürnberg", "", "Watzmann", "Italien,Ungarn", "|"},
    {"Rhein", kElbe, "München", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Weser", kElbe, "Nürnberg", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
    {"Rhein", "Magdeburg", "München", "Zugspitze", "Dänemark", "Ostsee|Nordsee"},
    {"Elbe", "", "MUENCHEN", "Brocken", "", "Nordsee|Ostsee"},
    {"", kElbe, "München", "Zugspitze", kNeighbours, "Nordsee|Ostsee"},
};

// An empty comma list is no answer at all, while splitting on "|" always keeps empty fields: ""
// gives one empty string, "|" two and "Nordsee|" gives Nordsee and an empty one.
QStringList split(const char *text, char by)
{
    const QString s = QString::fromUtf8(text);
    if (by == ',')
        return s.isEmpty() ? QStringList() : s.split(QLatin1Char(','));
    return s.split(QLatin1Char(by));
}

// A submission of the published quiz as the server stores it, marked with
// the version's key by the server's scoring rules.
Submission submission(const QS::Version &key, const Published &p, const Answers &a)
{
    // Scores with the same Scoring functions for each question, so stored marks match what the key
    // expects and the table above can be checked against them.
    Submission s;
    s.formId = p.formId;
    s.subject = QStringLiteral("Quiz zur Erdkunde");
    s.serverKey = true;
    s.quizId = p.id;
    s.quizVersion = p.version;
    s.address = {{QStringLiteral("LName"), QStringLiteral("Teilnehmer")}};
    // The capital is split on "|" though it has one field, so a typed answer stays whole and an
    // empty one is kept as one empty string, counted below as a wrong answer.
    const QStringList given[] = {split(a.river, ','),    split(a.elbe, ','),       split(a.capital, '|'),
                                 split(a.mountain, ','), split(a.neighbours, ','), split(a.seas, '|')};
    // given has six entries, so this needs a key with six questions; statisticsOfAClass checks
    // that count first.
    for (qsizetype k = 0; k < key.questions.size(); ++k) {
        const QS::Question &q = key.questions[k];
        QuestionResult r;
        r.type = q.kind == QS::Kind::FreeText ? QStringLiteral("TSimpleQuestion")
                 : q.kind == QS::Kind::MultipleChoice ? QStringLiteral("TMultiQuestion")
                                                      : QStringLiteral("TSingleQuestion");
        r.text = q.text;
        r.answers = given[k];
        QList<int> chosen;
        // Answers that are not among the options, such as an empty one, become index −1.
        for (const QString &t : r.answers)
            chosen << int(q.options.indexOf(t));
        if (q.kind == QS::Kind::FreeText)
            r.right = Scoring::freeText(r.answers, q.expected);
        else if (q.kind == QS::Kind::MultipleChoice)
            r.right = Scoring::multipleChoice(chosen, q.right);
        else
            r.right = Scoring::singleChoice(chosen.isEmpty() ? -1 : chosen.first(), q.right);
        s.scored += 1;
        // Each question counts once toward scored, and right adds one for each question the branch
        // above marked right.
        s.right += *r.right ? 1 : 0;
        s.questions.append(r);
    }
    return s;
}

// The read's error is not checked; a test using the key checks its question count before relying
// on it.
QS::Version sampleKey(const QByteArray &bytes = project())
{
    QS::Version v;
    QString error;
    QS::read(bytes, &v, &error);
    return v;
}

// The sample quiz with another right option of the first question.
QByteArray wrongKey()
{
    // Marks only the first option right and every other not right.
    return project(false, [](Quiz &quiz) {
        auto &options = static_cast<ChoiceQuestion &>(*quiz.questions().at(0)).options;
        for (size_t j = 0; j < options.size(); ++j)
            options[j].right = j == 0; // Donau instead of Rhein
    });
}

QString text(const httplib::Result &r)
{
    // Empty when the request failed, so content checks fail instead of dereferencing nothing.
    return r ? QString::fromUtf8(QByteArray::fromStdString(r->body)) : QString();
}

// Drops the running sums and brings the schema up to date again, which
// sums every stored submission afresh.
void rebuildSums(RunningServer &s)
{
    // Drops the sums table and its index and forgets every migration from 7 on, so the next open
    // runs those migrations again as for an older database.
    for (const char *sql : {"DROP TABLE version_sums", "DROP INDEX submissions_quiz_results",
                            "DELETE FROM schema_migrations WHERE version >= 7"})
        query(s, QString::fromLatin1(sql));
    // A second Store on the running server's options performs the migrations; a failed open ends
    // only this helper, since QVERIFY2 returns from the function it is in.
    Store again(s.storeOptions);
    QString error;
    QVERIFY2(again.open(&error), qPrintable(error));
}

} // namespace

class TestServerStatistics : public QObject
{
    Q_OBJECT

private slots:
    // Every test needs the accounts set up; if this fails no test runs.
    void initTestCase() { QVERIFY(Accounts::init()); }

    // The class's figures: facility, option counts, the most frequent
    // wrong typed answers, the discrimination index from 20 submissions
    // on, and the score histogram, on the page and as computed.
    void statisticsOfAClass()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")));
        QVERIFY(!p.id.isEmpty());
        const QS::Version key = sampleKey();
        QCOMPARE(key.questions.size(), 6);
        QString error;
        // Stores the first 19 of the 20, so the page below shows that no discrimination index is
        // given below 20 submissions.
        for (int i = 0; i + 1 < int(std::size(kClass)); ++i)
            QVERIFY2(s.store->saveSubmission(submission(key, p, kClass[i]), QStringLiteral("2025-12-10T09:00:00Z"), nullptr, &error), qPrintable(error));
        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const QString statistik = QStringLiteral("quiz/%1/statistik").arg(p.id);

        // 19 submissions: no index yet.
        QString page = text(adminGet(s, session, statistik));
        // One placeholder for each of the six questions.
        QCOMPARE(page.count(QStringLiteral("Trennschärfe: ab 20 Abgaben")), 6);

        QVERIFY(s.store->saveSubmission(submission(key, p, kClass[std::size(kClass) - 1]), QStringLiteral("2025-12-10T09:05:00Z"), nullptr, &error));
        // A submission of another quiz does not count.
        Published other = p;
        other.id = QStringLiteral("anderes");
        // The same submission under another quiz id; the sums read below are those of p's quiz
        // only, so st.submissions must still be 20.
        QVERIFY(s.store->saveSubmission(submission(key, other, kClass[0]), QStringLiteral("2025-12-10T09:06:00Z"), nullptr, &error));

        Store::VersionSums sums;
        // Reads the running sums of version 1, asking for the choice questions, the typed expected
        // answers and the top wrong answers the statistics need.
        QVERIFY(s.store->versionSums(p.id, 1, QS::choiceQuestions(key), QS::typedExpected(key), QS::topWrongAnswers, &sums, &error));
        const QS::Statistics st = QS::compute(key, sums);
        QCOMPARE(st.submissions, 20);
        // The "right" line of the table: 13 of 20 gives the 65 % checked on the page below.
        const int right[] = {13, 13, 12, 15, 14, 15};
        // Pearson's r of each mark with the rest of the score, from the
        // table above.
        const char *const discrimination[] = {"0.408", "0.320", "0.386", "0.312", "0.354", "0.139"};
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(st.questions[k].scored, 20);
            QCOMPARE(st.questions[k].right, right[k]);
            QVERIFY(st.questions[k].discrimination);
            QCOMPARE(QString::number(*st.questions[k].discrimination, 'f', 3), QLatin1String(discrimination[k]));
        }
        // Donau is chosen by rows 8, 11 and 15, Elbe by 13 and 19, Weser by 17; row 20 gave no
        // answer and is counted under no option.
        QCOMPARE(st.questions[0].chosen, (QList<int>{3, 2, 13, 1}));            // Donau Elbe Rhein Weser
        // Dresden appears in the 13 rows with the full list and in rows 4, 7 and 13, so 16.
        QCOMPARE(st.questions[1].chosen, (QList<int>{16, 3, 14, 14, 1}));       // Dresden Köln Magdeburg Hamburg Nürnberg
        // Scores 0 to 6: one row each scores 0, 1, 2 and 3 (rows 15, 19, 13, 11), eight score 4,
        // four score 5 and four score 6, 20 in all.
        QCOMPARE(st.histogram, (QList<int>{1, 1, 1, 1, 8, 4, 4}));
        // Wrong typed answers, counted as the scoring compares them.
        auto wrong = [](const QList<Store::AnswerCount> &list) {
            QStringList out;
            for (const Store::AnswerCount &a : list)
                out << Scoring::normalised(a.answer) + QLatin1Char('=') + QString::number(a.count);
            return out;
        };
        // Rows 4, 9, 11 and 19 spelt Muenchen in some case, 6 and 17 gave Nürnberg, 15 left it
        // empty and 13 gave Augsburg; "münchen " of row 2 was scored right and is absent.
        QCOMPARE(wrong(st.questions[2].wrong),
                 (QStringList{QStringLiteral("muenchen=4"), QStringLiteral("nürnberg=2"), QStringLiteral("=1"), QStringLiteral("augsburg=1")}));
        // Each field counts on its own: row 15's two empty fields plus the empty ones of rows 5
        // and 11 make four, and right fields such as row 8's Ostsee are not listed.
        QCOMPARE(wrong(st.questions[5].wrong), (QStringList{QStringLiteral("=4"), QStringLiteral("atlantik=1"), QStringLiteral("mittelmeer=1")}));

        page = text(adminGet(s, session, statistik));
        for (const QString &expected : {QStringLiteral("Version 1: 20 Abgaben"), QStringLiteral("Lösungsquote: 65 % (13 von 20)"),
                                        QStringLiteral("Trennschärfe: 0,408"), QStringLiteral("Trennschärfe: 0,139"),
                                        QStringLiteral("<th scope=\"row\">Rhein</th><td>ja</td><td class=\"num\">13</td><td class=\"num\">65 %</td>"),
                                        QStringLiteral("<th scope=\"row\" class=\"num\">4</th><td class=\"num\">8</td>"),
                                        QStringLiteral("<th scope=\"row\">Muenchen</th><td class=\"num\">4</td>"),
                                        QStringLiteral("role=\"img\" aria-label=\"Verteilung der Punkte: 0 Punkte: 1,")})
            QVERIFY2(page.contains(expected, Qt::CaseInsensitive), qPrintable(expected));
        QVERIFY(!page.contains(QLatin1String("<script")));
    }

    // The question texts are the teacher's markup: shown filtered, never
    // as they are.
    void questionTextFiltered()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QByteArray bytes = project(false, [](Quiz &quiz) {
            // Allowed markup next to a script element and an event handler attribute, to see which
            // parts the statistics page keeps.
            quiz.questions().at(0)->caption = QStringLiteral("<b>Fluss</b><script>alert(1)</script><img src=x onerror=alert(2)>");
        });
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")), bytes);
        QString error;
        // The key is read from the same changed bytes, so the stored question text matches the
        // published one.
        QVERIFY(s.store->saveSubmission(submission(sampleKey(bytes), p, kClass[0]), QStringLiteral("2025-12-10T09:00:00Z"), nullptr, &error));
        const QString page = text(adminGet(s, signIn(s, QStringLiteral("lehrerin")), QStringLiteral("quiz/%1/statistik").arg(p.id)));
        QVERIFY(page.contains(QLatin1String("<b>Fluss</b>")));
        QVERIFY(!page.contains(QLatin1String("<script")) && !page.contains(QLatin1String("onerror")));
    }

    // The versions' running sums stay those of the rows they come from
    // while submissions are stored, deleted and re-scored.
    void sumsFollowTheRows()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString teacher = token(c, QStringLiteral("lehrerin"));
        const Published p = publishAs(s, teacher);
        QString error;
        QList<qint64> ids;
        for (int i = 0; i < 6; ++i) {
            qint64 id = 0;
            QVERIFY(s.store->saveSubmission(submission(sampleKey(), p, kClass[i]), QStringLiteral("2025-12-10T09:00:00Z"), &id, &error));
            ids << id;
        }
        // Each result row becomes its columns joined with "|", so two queries can be compared as
        // string lists.
        auto rows = [&](const QString &sql) {
            QStringList out;
            QSqlQuery q = query(s, sql);
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out << row.join(QLatin1Char('|'));
            }
            return out;
        };
        // The sums as kept, against the same sums made afresh from the
        // submissions, as for a database from before they were kept.
        auto consistent = [&] {
            // Rows with n = 0 are left out, so a kept row that has dropped to zero does not count
            // as a difference from the rebuilt sums.
            const QString sql = QStringLiteral("SELECT quiz_version, question, kind, answer_key, n, sx, st, sxt, stt FROM version_sums"
                                               " WHERE n <> 0 ORDER BY quiz_version, question, kind, answer_key");
            const QStringList kept = rows(sql);
            QVERIFY(!kept.isEmpty());
            rebuildSums(s);
            QCOMPARE(kept, rows(sql));
        };
        consistent();
        int deleted = 0;
        // Deletes the second and fifth of the six submissions.
        QVERIFY(s.store->deleteSubmissions({ids[1], ids[4]}, &deleted, &error));
        QCOMPARE(deleted, 2);
        consistent();
        // The first question's count drops from 6 to 4.
        QCOMPARE(count(s, QStringLiteral("SELECT n FROM version_sums WHERE kind = 0 AND question = 0")), 4);
        // A second version, and the first's submissions scored again as all wrong.
        publishAs(s, teacher, project(), QStringLiteral("replace=") + p.id);
        int regraded = 0;
        // Moves version 1's submissions to version 2, with the callback marking every question
        // wrong and the score 0.
        QVERIFY(s.store->regrade(
            p.id, 1, 2,
            [](Store::Result &r) {
                for (qsizetype k = 0; k < r.questions.size(); ++k) {
                    QJsonObject q = r.questions[k].toObject();
                    q.insert(QStringLiteral("right"), false);
                    r.questions[k] = q;
                }
                r.right = 0;
            },
            &regraded, &error));
        // Only the four submissions left after the deletion are regraded.
        QCOMPARE(regraded, 4);
        consistent();
        // Every version 1 sum is back to zero once its submissions have moved.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM version_sums WHERE quiz_version = 1 AND n <> 0")), 0);
        // All marks are wrong now, so version 2's sums of right marks are zero.
        QCOMPARE(count(s, QStringLiteral("SELECT SUM(sx) FROM version_sums WHERE quiz_version = 2 AND kind = 0")), 0);
    }

    // Submissions stored before the sums were kept are summed when the
    // schema is brought up to date.
    void sumsFilledForOlderSubmissions()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")));
        QString error;
        for (int i = 0; i < 3; ++i)
            QVERIFY(s.store->saveSubmission(submission(sampleKey(), p, kClass[i]), QStringLiteral("2025-12-10T09:00:00Z"), nullptr, &error));
        rebuildSums(s);
        // Three submissions of six questions each give 18.
        QCOMPARE(count(s, QStringLiteral("SELECT SUM(n) FROM version_sums WHERE kind = 0")), 18);
        // Rows 1 to 3 of the table score 6, 6 and 5.
        QCOMPARE(count(s, QStringLiteral("SELECT SUM(sx) FROM version_sums WHERE kind = 0")), 6 + 6 + 5);
        QVERIFY(count(s, QStringLiteral("SELECT SUM(n) FROM version_sums WHERE kind = 1")) > 18);
    }

    // A wrong key corrected: the preview lists the marks that change, the
    // confirmation applies them once, a second changes nothing.
    void regradeCorrectsAWrongKey()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        // Published with the wrong key, so the takes below are scored against it.
        const Published p = publishAs(s, t, wrongKey());
        Fields rhein = answers();
        Fields donau = answers();
        Fields elbe = answers();
        // The first field names the chosen option by index: 0 is the option the wrong key marks
        // right, 1 another wrong one.
        donau[0].second = QStringLiteral("0");
        elbe[0].second = QStringLiteral("1");
        for (const Fields &f : {rhein, donau, elbe})
            QCOMPARE(takeQuiz(s, p.id, f)->status, 200);
        // The score of the n-th submission in id order, that is, in the order of the takes above.
        auto rightOf = [&](int n) {
            return count(s, QStringLiteral("SELECT right_count FROM submissions ORDER BY id LIMIT 1 OFFSET %1").arg(n));
        };
        const int firstId = count(s, QStringLiteral("SELECT MIN(id) FROM submissions"));
        // The right answer loses one mark under the wrong key, the first option gains one and the
        // third is wrong under both.
        QCOMPARE(rightOf(0), trueMarks(rhein) - 1); // Rhein marked wrong
        QCOMPARE(rightOf(1), trueMarks(donau) + 1); // Donau marked right
        QCOMPARE(rightOf(2), trueMarks(elbe));

        // Replacing publishes the corrected key as version 2.
        QVERIFY(!publishAs(s, t, project(), QStringLiteral("replace=") + p.id).id.isEmpty());
        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const QString path = QStringLiteral("quiz/%1/neu-bewerten").arg(p.id);
        const QString preview = text(adminGet(s, session, path + QStringLiteral("?von=1")));
        // Two of the three scores change; the third answer is wrong under either key.
        QVERIFY2(preview.contains(QStringLiteral("Von 3 Abgaben der Version 1 ändert sich bei 2 die Bewertung.")), qPrintable(preview));
        // The first submission's row: question 1 goes from wrong to right and the score rises by
        // one.
        QVERIFY(preview.contains(QStringLiteral(">Abgabe %1</a></td><td class=\"num\">1</td><td>falsch → richtig</td><td class=\"num\">%2 → %3 von 6")
                                     .arg(firstId)
                                     .arg(trueMarks(rhein) - 1)
                                     .arg(trueMarks(rhein))));
        QVERIFY(preview.contains(QStringLiteral("richtig → falsch")));
        // The preview leaves all three in version 1.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM submissions WHERE quiz_version = 1")), 3); // a preview changes nothing

        // The first round regrades all three; the second finds them in version 2 and changes
        // nothing, while every check below holds after both.
        for (int round = 0; round < 2; ++round) {
            const auto r = adminPost(s, session, path, {{QStringLiteral("von"), QStringLiteral("1")}});
            QVERIFY(r);
            QCOMPARE(r->status, 303);
            // The redirect's Location is a full path, so the admin prefix is cut off before it is
            // requested again.
            const QString done = text(adminGet(s, session, QString::fromStdString(r->get_header_value("Location")).mid(int(adminPath().size()))));
            QVERIFY2(done.contains(round == 0 ? QStringLiteral("3 Abgaben der Version 1 wurden mit dem Schlüssel der Version 2 neu bewertet")
                                              : QStringLiteral("nichts wurde geändert")),
                     qPrintable(done));
            QCOMPARE(rightOf(0), trueMarks(rhein));
            QCOMPARE(rightOf(1), trueMarks(donau));
            QCOMPARE(rightOf(2), trueMarks(elbe));
            QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM submissions WHERE quiz_version = 2")), 3);
            // Exactly one audit entry after both rounds, so the second round writes none.
            QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = 'neu bewertet' AND count = 3")), 1);
        }
        // The stored marks and the sums the statistics read agree.
        QSqlQuery q = query(s, QStringLiteral("SELECT questions FROM submissions ORDER BY id LIMIT 1"));
        QVERIFY(q.next());
        QCOMPARE(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array().at(0).toObject().value(QStringLiteral("right")).toBool(), true);
        // Under the right key only the first submission's first answer is right, so version 2's
        // sum of that mark is 1.
        QCOMPARE(count(s, QStringLiteral("SELECT sx FROM version_sums WHERE kind = 0 AND question = 0 AND quiz_version = 2")), 1);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM version_sums WHERE quiz_version = 1 AND n <> 0")), 0);
        // The sum of total scores over the three regraded submissions.
        QCOMPARE(count(s, QStringLiteral("SELECT st FROM version_sums WHERE kind = 0 AND question = 0 AND quiz_version = 2")),
                 trueMarks(rhein) + trueMarks(donau) + trueMarks(elbe));
    }

    // Another question or other options: refused with the question named,
    // nothing changed.
    void regradeRefusesChangedQuestions_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("Der Text von Frage 4 wurde geändert.");
        QTest::newRow("options") << QStringLiteral("options") << QStringLiteral("Die Antworten von Frage 4 wurden geändert");
        QTest::newRow("count") << QStringLiteral("count") << QStringLiteral("verschieden viele Fragen (6 und 5)");
    }
    void regradeRefusesChangedQuestions()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        const Published p = publishAs(s, t, wrongKey());
        QCOMPARE(takeQuiz(s, p.id, answers())->status, 200);
        const QByteArray changed = project(false, [&](Quiz &quiz) {
            // Removing the last question, changing question 4's text or swapping its first two
            // options; each must be refused.
            if (change == QLatin1String("count"))
                quiz.questions().removeAt(5);
            else if (change == QLatin1String("text"))
                quiz.questions().at(3)->caption += QStringLiteral(" (über dem Meer)");
            else
                std::swap(static_cast<ChoiceQuestion &>(*quiz.questions().at(3)).options[0],
                          static_cast<ChoiceQuestion &>(*quiz.questions().at(3)).options[1]);
        });
        QVERIFY(!publishAs(s, t, changed, QStringLiteral("replace=") + p.id).id.isEmpty());
        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const QString path = QStringLiteral("quiz/%1/neu-bewerten").arg(p.id);
        const QString page = text(adminGet(s, session, path + QStringLiteral("?von=1")));
        QVERIFY2(page.contains(reason), qPrintable(page));
        // A refused regrade offers no button to confirm it.
        QVERIFY(!page.contains(QLatin1String("Jetzt neu bewerten")));
        const auto r = adminPost(s, session, path, {{QStringLiteral("von"), QStringLiteral("1")}});
        // Sending the form anyway is answered with 409 and the same reason.
        QCOMPARE(r->status, 409);
        QVERIFY(text(r).contains(reason));
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM submissions WHERE quiz_version = 1")), 1);
        // No submission moved and nothing was written to the audit log.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM audit_log")), 0);
    }

    // The workbook: both sheets, typed cells, the name of quiz and date.
    void excelExport()
    {
        // The first Python that has openpyxl: the one on the path, or
        // Debian's where the path leads to another.
        QString interpreter;
        // QProcess::execute returns the exit code, or a negative value when the program cannot
        // start, so only a successful import picks the candidate.
        for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")})
            if (interpreter.isEmpty() && QProcess::execute(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0)
                interpreter = candidate;
        if (interpreter.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")));
        QCOMPARE(takeQuiz(s, p.id, answers())->status, 200);
        Fields formula = answers();
        // The last field's value is made to look like a spreadsheet formula.
        formula.last().second = QStringLiteral("=1+1");
        QCOMPARE(takeQuiz(s, p.id, formula)->status, 200);
        const auto r = adminGet(s, signIn(s, QStringLiteral("lehrerin")), QStringLiteral("quiz/%1/export.xlsx").arg(p.id));
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        // The file name's date is taken from the server's clock in the local zone.
        const QString date = QDateTime::fromSecsSinceEpoch(s.now).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(QString::fromStdString(r->get_header_value("Content-Disposition"))
                     .contains(QStringLiteral("filename=\"Quiz zur Erdkunde %1.xlsx\"").arg(date)),
                 r->get_header_value("Content-Disposition").c_str());
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("export.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(r->body));
        file.close();
        // Prints the sheet names, the header row, the first data row as type and text, the row
        // count, cell G3 and the first three rows of the statistics sheet as JSON.
        const QString script = QStringLiteral(
            "import json, sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1])\n"
            "a = wb['Abgaben']; s = wb['Statistik']\n"
            "def cell(v): return [type(v).__name__, str(v)]\n"
            "print(json.dumps({'sheets': wb.sheetnames,\n"
            "  'header': [c.value for c in a[1]],\n"
            "  'row': [cell(c.value) for c in a[2]],\n"
            "  'rows': a.max_row, 'formula': cell(a['G3'].value),\n"
            "  'stats': [[c.value for c in row] for row in s.iter_rows(min_row=1, max_row=3)]}))\n");
        QProcess python;
        // With -c, the file name is the script's sys.argv[1].
        python.start(interpreter, {QStringLiteral("-c"), script, file.fileName()});
        // Waits at most 30 seconds for the interpreter.
        QVERIFY(python.waitForFinished(30000));
        const QByteArray out = python.readAllStandardOutput();
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value(QStringLiteral("sheets")).toArray(), (QJsonArray{QStringLiteral("Abgaben"), QStringLiteral("Statistik")}));
        const QJsonArray header = o.value(QStringLiteral("header")).toArray();
        QCOMPARE(header.at(0).toString(), QStringLiteral("Zeit (UTC)"));
        QCOMPARE(header.at(3).toString(), QStringLiteral("Richtig"));
        QCOMPARE(header.at(6).toString(), QStringLiteral("LName"));
        QVERIFY(header.at(7).toString().startsWith(QLatin1String("Frage 1: Welcher Fluss")));
        // A header and the two submissions.
        QCOMPARE(o.value(QStringLiteral("rows")).toInt(), 3);
        const QJsonArray row = o.value(QStringLiteral("row")).toArray();
        auto typeOf = [&](int i) { return row.at(i).toArray().at(0).toString(); };
        auto valueOf = [&](int i) { return row.at(i).toArray().at(1).toString(); };
        QCOMPARE(typeOf(0), QStringLiteral("datetime"));
        QCOMPARE(valueOf(0), QDateTime::fromSecsSinceEpoch(s.now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(typeOf(3), QStringLiteral("int"));
        QCOMPARE(valueOf(3), QString::number(trueMarks(answers())));
        QCOMPARE(typeOf(4), QStringLiteral("int"));
        QCOMPARE(valueOf(4), QStringLiteral("6"));
        QCOMPARE(typeOf(6), QStringLiteral("str"));
        QCOMPARE(valueOf(6), QStringLiteral("Muster"));
        // A typed text that looks like a formula stays text.
        QCOMPARE(o.value(QStringLiteral("formula")).toArray(), (QJsonArray{QStringLiteral("str"), QStringLiteral("=1+1")}));
        const QJsonArray stats = o.value(QStringLiteral("stats")).toArray();
        QCOMPARE(stats.at(0).toArray().at(6).toString(), QStringLiteral("Lösungsquote"));
        // Version 1, question 1: both right, facility 1.0, no index below 20.
        const QJsonArray first = stats.at(1).toArray();
        QCOMPARE(first.at(0).toInt(), 1);
        QCOMPARE(first.at(1).toInt(), 1);
        QCOMPARE(first.at(5).toInt(), 2);
        QCOMPARE(first.at(6).toDouble(), 1.0);
        QVERIFY(first.at(7).isNull());
        QCOMPARE(stats.at(2).toArray().at(2).toString(), QStringLiteral("Donau"));
        QCOMPARE(stats.at(2).toArray().at(8).toInt(), 0);
    }

    // Who may open and send what: without a session, another teacher's
    // quiz, the owner, an admin; a form without its token.
    void authorisation_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("csrf");
        QTest::addColumn<int>("status");
        // Three pages, each checked in four ways below.
        const QString routes[] = {QStringLiteral("statistik"), QStringLiteral("export.xlsx"), QStringLiteral("neu-bewerten?von=1")};
        for (const QString &rest : routes) {
            QTest::addRow("GET %s, no session", qPrintable(rest)) << "GET" << rest << "" << "" << 303;
            QTest::addRow("GET %s, another teacher", qPrintable(rest)) << "GET" << rest << "kollege" << "" << 404;
            QTest::addRow("GET %s, owner", qPrintable(rest)) << "GET" << rest << "lehrerin" << "" << 200;
            QTest::addRow("GET %s, admin", qPrintable(rest)) << "GET" << rest << "admin" << "" << 200;
        }
        // A form sent without a session is refused with 401, not redirected like a page.
        QTest::newRow("POST, no session") << "POST" << "neu-bewerten" << "" << "" << 401;
        // Another teacher is refused with 404 even with a valid token of their own session.
        QTest::newRow("POST, another teacher") << "POST" << "neu-bewerten" << "kollege" << "own" << 404;
        // An empty token and a made-up one are both refused with 403.
        QTest::newRow("POST, no token") << "POST" << "neu-bewerten" << "lehrerin" << "none" << 403;
        QTest::newRow("POST, wrong token") << "POST" << "neu-bewerten" << "lehrerin" << "wrong" << 403;
        QTest::newRow("POST, owner") << "POST" << "neu-bewerten" << "lehrerin" << "own" << 303;
        QTest::newRow("POST, admin") << "POST" << "neu-bewerten" << "admin" << "own" << 303;
    }
    void authorisation()
    {
        QFETCH(QString, method);
        QFETCH(QString, rest);
        QFETCH(QString, who);
        QFETCH(QString, csrf);
        QFETCH(int, status);
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        addUser(s, QStringLiteral("kollege"));
        addUser(s, QStringLiteral("admin"), true);
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        // A quiz with the wrong key, taken once and replaced, so a regrade has one submission to
        // move.
        const Published p = publishAs(s, t, wrongKey());
        QCOMPARE(takeQuiz(s, p.id, answers())->status, 200);
        QVERIFY(!publishAs(s, t, project(), QStringLiteral("replace=") + p.id).id.isEmpty());
        const QString path = QStringLiteral("quiz/%1/%2").arg(p.id, rest);
        // Built in a lambda called at once, so the result can be const whichever way the request
        // is sent.
        const httplib::Result r = [&] {
            if (who.isEmpty())
                return method == QLatin1String("GET") ? c.Get(adminPath(path).c_str())
                                                      : c.Post(adminPath(path).c_str(), "von=1", "application/x-www-form-urlencoded");
            const AdminSession session = signIn(s, who);
            if (method == QLatin1String("GET"))
                return adminGet(s, session, path);
            Fields fields = {{QStringLiteral("von"), QStringLiteral("1")}};
            if (csrf == QLatin1String("none"))
                fields.append({QStringLiteral("csrf"), QString()});
            else if (csrf == QLatin1String("wrong"))
                fields.append({QStringLiteral("csrf"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")});
            return adminPost(s, session, path, fields);
        }();
        QVERIFY(r);
        QCOMPARE(r->status, status);
        if (method == QLatin1String("POST"))
            QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM submissions WHERE quiz_version = 2")), status == 303 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestServerStatistics)
#include "tst_serverstatistics.moc"
