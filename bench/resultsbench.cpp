// pruvex-results-bench: the teacher's results area with a large class.
//
//   pruvex-results-bench [--count N] [--runs R]
//
// It runs a quiz server in this process (on SQLite in a temporary folder;
// on a fresh PostgreSQL database when PRUVEX_TEST_POSTGRES names a running
// test PostgreSQL, see tests/mail/postgres.sh), publishes the sample quiz,
// stores N submissions (default 100000) through the store, several at a
// time so that the writer commits them in batches, signs a teacher in and
// measures over HTTP: the statistics page, one results page, the Excel
// export, and the process's resident memory before and after.

#include "accounts.h"
#include "serverfixtures.h"
#include "serverrunner.h"
#include "statistics.h"
#include "submission.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ServerFixture;
namespace QS = QuizStatistics;

namespace {

const std::string kBase = "/quiz/v13/";

// Returns the resident memory of this process in kB, read from the VmRSS line of
// /proc/self/status, or -1 when the file cannot be opened or has no such line. For example,
// "VmRSS:    123456 kB" loses its first six characters, is trimmed to "123456 kB", and the part
// before the first space gives 123456.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A participant's answers: mostly right, some options and texts wrong.
Submission participant(const QS::Version &key, const QString &quizId, const QString &formId, QRandomGenerator &random)
{
    static const QStringList wrongTexts = {QStringLiteral("Muenchen"), QStringLiteral("Nürnberg"), QStringLiteral("Augsburg"),
                                           QStringLiteral("Mittelmeer"), QString()};
    Submission s;
    s.formId = formId;
    s.subject = QStringLiteral("Quiz zur Erdkunde");
    s.serverKey = true;
    s.quizId = quizId;
    s.quizVersion = 1;
    s.address = {{QStringLiteral("LName"), QStringLiteral("Teilnehmer %1").arg(random.bounded(100000))}};
    for (const QS::Question &q : key.questions) {
        QuestionResult r;
        r.text = q.text;
        const bool knows = random.bounded(100) < 70;
        QList<int> chosen;
        if (q.kind == QS::Kind::FreeText) {
            r.type = QStringLiteral("TSimpleQuestion");
            for (const QString &e : q.expected)
                r.answers << (knows ? e : wrongTexts[random.bounded(int(wrongTexts.size()))]);
            r.right = Scoring::freeText(r.answers, q.expected);
        } else {
            r.type = q.kind == QS::Kind::MultipleChoice ? QStringLiteral("TMultiQuestion") : QStringLiteral("TSingleQuestion");
            // When the question is not known, exactly one index is drawn in [0, options.size()),
            // even for multiple choice.
            chosen = knows ? q.right : QList<int>{int(random.bounded(int(q.options.size())))};
            for (int j : chosen)
                r.answers << q.options[j];
            r.right = q.kind == QS::Kind::MultipleChoice ? Scoring::multipleChoice(chosen, q.right)
                                                         : Scoring::singleChoice(chosen.value(0, -1), q.right);
        }
        // r.right is optional: scored counts every question that has a verdict, and right counts
        // only those that are true. A verdict of false adds 1 to scored and 0 to right.
        s.scored += r.right ? 1 : 0;
        s.right += r.right.value_or(false) ? 1 : 0;
        s.questions.append(r);
    }
    return s;
}

// Median and best are in milliseconds. Status and bytes come from the last request only.
struct Timing
{
    double median = 0, best = 0;
    int status = 0;
    size_t bytes = 0;
};

// Times `runs` GETs on one client, sorts the durations, takes the element at size/2 as the median
// and the first as the best. With 5 runs the median is index 2; with 4 runs it is index 2, the
// upper middle. runs must be at least 1, since ms[0] is read; main keeps it there.
Timing measure(httplib::Client &c, const std::string &path, const httplib::Headers &headers, int runs)
{
    std::vector<double> ms;
    Timing t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto r = c.Get(path.c_str(), headers);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        // A status of 0 and 0 bytes mark a request that got no response at all.
        t.status = r ? r->status : 0;
        t.bytes = r ? r->body.size() : 0;
    }
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.best = ms.front();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 100000;
    int runs = 5;
    const QStringList args = app.arguments();
    // Only pairs are read: a flag given last without a value, or any unknown argument, is skipped.
    // --runs is clamped to at least 1.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
    }
    if (!Accounts::init())
        return 1;
    RunningServer s;
    const bool postgres = !qEnvironmentVariableIsEmpty("PRUVEX_TEST_POSTGRES");
    const QString password = QStringLiteral("bench-geheim-1");
    QString error;
    if (s.store->addUser(QStringLiteral("bench"), Accounts::hashPassword(password), false, s.now, &error) != Store::Outcome::Done) {
        std::fprintf(stderr, "user: %s\n", qPrintable(error));
        return 1;
    }
    auto c = s.client();
    // Gives a slow page up to 120 s before the client gives up, so a long export is timed rather
    // than cut off.
    c.set_read_timeout(120, 0);
    const auto login = c.Post((kBase + "api/login").c_str(),
                              QJsonDocument(QJsonObject{{QStringLiteral("user"), QStringLiteral("bench")}, {QStringLiteral("password"), password}})
                                  .toJson()
                                  .toStdString(),
                              "application/json");
    // The token stays empty when the login fails. Publishing then fails, and the empty quizId
    // check below stops the run.
    const QString token = login ? QJsonDocument::fromJson(QByteArray::fromStdString(login->body)).object().value(QStringLiteral("token")).toString()
                                : QString();
    Quiz quiz;
    if (!loadProjectFile(quiz, QStringLiteral(PRUVEX_BIN_DIR "/beispiel.pvx")))
        return 1;
    quiz.setFlag(SettingKey::chkCaptcha, false);
    // The same bytes are published and read into the key, so the generated answers match the quiz
    // the server holds.
    const QByteArray project = ProjectFile::toBytes(quiz);
    const auto published = c.Post((kBase + "api/quizzes").c_str(), {{"Authorization", "Bearer " + token.toStdString()}},
                                  project.toStdString(), "application/xml");
    const QJsonObject p = published ? QJsonDocument::fromJson(QByteArray::fromStdString(published->body)).object() : QJsonObject();
    const QString quizId = p.value(QStringLiteral("id")).toString();
    const QString formId = p.value(QStringLiteral("formId")).toString();
    if (quizId.isEmpty()) {
        std::fprintf(stderr, "publishing failed\n");
        return 1;
    }
    QS::Version key;
    QS::read(project, &key, &error);

    // The class, stored by many threads at once so that the writer (or
    // PostgreSQL) commits many per sync.
    QElapsedTimer filling;
    filling.start();
    // next hands each index from 0 to count-1 to exactly one thread; each thread loops on next++
    // until it passes count.
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t)
        threads.emplace_back([&, t] {
            // Each thread has a fixed seed, 4711 + t. Which indices a thread takes still depends
            // on scheduling.
            QRandomGenerator random(quint32(4711 + t));
            QString e;
            for (int n = next++; n < count; n = next++) {
                // Submission n is stamped count - n seconds before now. With count 100000, n = 0
                // gets now - 100000 and n = 99999 gets now - 1.
                const QString time = QDateTime::fromSecsSinceEpoch(s.now - count + n, Qt::UTC).toString(Qt::ISODate);
                if (!s.store->saveSubmission(participant(key, quizId, formId, random), time, nullptr, &e))
                    ++failed;
            }
        });
    for (auto &t : threads)
        t.join();
    std::printf("%d submissions stored on %s in %.1f s (%d failed)\n", count, postgres ? "PostgreSQL" : "SQLite",
                filling.nsecsElapsed() / 1e9, failed.load());

    const std::string form = "user=bench&password=" + password.toStdString();
    const auto signIn = c.Post((kBase + "admin/anmelden").c_str(), form, "application/x-www-form-urlencoded");
    const std::string setCookie = signIn ? signIn->get_header_value("Set-Cookie") : std::string();
    // Keeps only the "name=value" before the first ';' of Set-Cookie. When there is no ';', find
    // gives npos and the whole header is kept.
    const httplib::Headers cookie = {{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
    const std::string admin = kBase + "admin/quiz/" + quizId.toStdString();

    const long before = residentKb();
    // One untimed request first; its result is discarded.
    measure(c, admin + "/statistik", cookie, 1); // warm the caches
    const Timing statistics = measure(c, admin + "/statistik", cookie, runs);
    const Timing results = measure(c, admin, cookie, runs);
    // The export runs half as often but at least once: 5 runs give 2.
    const Timing xlsx = measure(c, admin + "/export.xlsx", cookie, qMax(1, runs / 2));
    const long after = residentKb();

    std::printf("\n%-22s %8s %10s %10s %8s %12s\n", "", "status", "median ms", "best ms", "goal ms", "bytes");
    // A status other than 200 is reported in place of the goal check, so a failed route never
    // reads as over or within its goal.
    auto line = [](const char *name, const Timing &t, int goal) {
        std::printf("%-22s %8d %10.1f %10.1f %8d %12zu%s\n", name, t.status, t.median, t.best, goal, t.bytes,
                    t.status != 200 ? "  (route not answered 200)" : t.median > goal ? "  (over the goal)" : "");
    };
    line("Statistik", statistics, 200);
    line("Ergebnisse, Seite 1", results, 50);
    line("Export XLSX", xlsx, 5000);
    // %+ld prints the difference with its sign. A -1 from residentKb on either side skews it.
    std::printf("\nresident memory: %ld kB before, %ld kB after the requests (%+ld kB)\n", before, after, after - before);
    return 0;
}
