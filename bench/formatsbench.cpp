// Times the import of question banks: a Moodle XML bank and a GIFT file of
// 5,000 questions each (the three kinds mixed, texts of realistic length,
// as the writers produce them). Each file is read in a process of its own,
// which reports the median time of RUNS reads and the memory that reading
// took beyond the file's bytes, as a multiple of the file's size.
//
//   pruvex-formats-bench [RUNS [QUESTIONS]]
//
// With PRUVEX_BENCH_KEEP set the generated files are kept, and their folder
// is printed.
// Targets: at most 500 ms per import and at most ten times the file's size
// in memory. The time judged is the processor time of the import: on a
// machine shared with other work the wall-clock time (printed too) measures
// the neighbours as much as the import. The exit status is 1 when a target
// is missed.

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionbank.h"
#include "singlechoicequestion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTimeTarget = 500;
constexpr double kMemoryTarget = 10;

QString sentence(int i, int words)
{
    static const char *const pool[] = {"Welche", "Aussage", "über", "die", "Zelle", "ist", "richtig", "<b>Kern</b>", "Energie",
                                       "Mitochondrien", "Photosynthese", "Chlorophyll", "Wasser", "Licht", "Sauerstoff", "&amp;"};
    QString s;
    for (int w = 0; w < words; ++w) {
        if (w)
            s += QLatin1Char(' ');
        s += QLatin1String(pool[(i * 7 + w * 3) % 16]);
    }
    return s;
}

std::vector<std::unique_ptr<Question>> bank(int n)
{
    std::vector<std::unique_ptr<Question>> list;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Question> q;
        switch (i % 3) {
        case 0: {
            auto f = std::make_unique<FreeTextQuestion>();
            f->answers << sentence(i, 2);
            q = std::move(f);
            break;
        }
        case 1:
        case 2: {
            std::unique_ptr<ChoiceQuestion> c;
            if (i % 3 == 1)
                c = std::make_unique<SingleChoiceQuestion>();
            else
                c = std::make_unique<MultipleChoiceQuestion>();
            for (int j = 0; j < 4; ++j)
                c->options.push_back({sentence(i + j, 5), j == 0 || (i % 3 == 2 && j == 2)});
            q = std::move(c);
            break;
        }
        }
        q->name = QStringLiteral("Frage %1").arg(i + 1);
        q->caption = QStringLiteral("<p>") + sentence(i, 18) + QStringLiteral("?</p>");
        q->hint = sentence(i, 8);
        list.push_back(std::move(q));
    }
    return list;
}

// Resident and peak memory of this process in kB (Linux).
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Reads one file RUNS times; prints the median wall-clock and processor
// milliseconds, the memory factor and the number of questions.
int readOne(const QString &path, const QString &format, int runs)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray data = f.readAll();
    const QuestionBank::Format fmt = QuestionBank::formatFromName(format);
    // The first read is measured for memory: the peak is reset, and what
    // it rises above the resident size is what the import needed.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool canReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const long before = statusKb("VmRSS:");
    size_t count = 0;
    {
        const QuestionBank::ImportResult r = QuestionBank::read(data, fmt);
        count = r.questions.size();
    }
    const long peak = statusKb("VmHWM:");
    const double factor = canReset && before > 0 && peak > 0 ? double(peak - before) * 1024.0 / double(data.size()) : -1;
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        {
            const QuestionBank::ImportResult r = QuestionBank::read(data, fmt);
            if (r.questions.size() != count)
                return 2;
        }
        cpu.push_back(cpuMs() - c0);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%.1f %.2f %zu %.1f\n", times[times.size() / 2], factor, count, cpu[cpu.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--one"))
        return readOne(args[2], args[3], args[4].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;
    const int n = args.size() > 2 ? std::max(1, args[2].toInt()) : 5000;

    const auto questions = bank(n);
    std::vector<const Question *> list;
    for (const auto &q : questions)
        list.push_back(q.get());
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("PRUVEX_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    bool ok = true;
    for (const char *format : {"moodle", "gift"}) {
        const QuestionBank::Format fmt = QuestionBank::formatFromName(QLatin1String(format));
        const QByteArray bytes = QuestionBank::write(list, fmt).data;
        const QString path = dir.filePath(QLatin1String(format));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 2;
        out.close();
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), path, QLatin1String(format), QString::number(runs)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s: the import failed\n", format);
            return 2;
        }
        const QList<QByteArray> fields = p.readAllStandardOutput().trimmed().split(' ');
        const double ms = fields.value(0).toDouble();
        const double factor = fields.value(1).toDouble();
        const double cpu = fields.value(3).toDouble();
        const bool pass = cpu <= kTimeTarget && factor <= kMemoryTarget && fields.value(2).toInt() == n;
        ok = ok && pass;
        std::printf("%-6s %d questions, %.1f MB: %.1f ms processor time, %.1f ms wall clock (medians of %d), memory %.2f x the file%s\n",
                    format, fields.value(2).toInt(), double(bytes.size()) / (1024 * 1024), cpu, ms, runs, factor,
                    pass ? "" : "  -- TARGET MISSED");
    }
    return ok ? 0 : 1;
}
