// How long the editor keeps the user waiting while the preview window is
// open: the main window with a synthetic quiz (the three kinds mixed, six
// answers or options each), the preview window refreshing itself, and 100
// characters typed into the quiz's heading, one every 50 ms. A timer that
// wants to run every millisecond measures the longest time the event loop
// was blocked, from the first keystroke until the refresh after the last one
// has been shown. Each size types three sessions with the preview window
// open and, taking turns with them, three with it closed: the median of the
// first is the figure, the second shows what the machine itself adds.
//
//   pruvex-editor-bench [SIZE...]        (default: 200 2000)
//
// It prints one line per size and exits with 1 when a size misses its goal
// (16 ms up to 200 questions, 50 ms beyond).

#include "embeddedview.h"
#include "freetextquestion.h"
#include "mainwindow.h"
#include "multiplechoicequestion.h"
#include "paths.h"
#include "previewwindow.h"
#include "prompts.h"
#include "quiz.h"
#include "singlechoicequestion.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kCharacters = 100;
constexpr int kKeyIntervalMs = 50;

void fillQuiz(Quiz &quiz, int questions)
{
    quiz.setText(SettingKey::memoEinleitung, QStringLiteral("Ein Quiz zur Erdkunde mit vielen Fragen."));
    QuestionList &list = quiz.questions();
    list.clear();
    for (int i = 0; i < questions; ++i) {
        std::unique_ptr<Question> q = createQuestion(QuestionKind(i % 3));
        q->name = QStringLiteral("Frage%1").arg(i + 1);
        q->caption = QStringLiteral("Welche Stadt liegt an der Elbe und wie viele Einwohner hat sie heute, Frage %1?").arg(i + 1);
        q->required = i % 2 == 0;
        if (q->kind() == QuestionKind::FreeText) {
            auto *s = static_cast<FreeTextQuestion *>(q.get());
            for (int j = 0; j < 6; ++j)
                s->answers << QStringLiteral("Antwort %1").arg(j);
        } else {
            auto *c = static_cast<ChoiceQuestion *>(q.get());
            for (int j = 0; j < 6; ++j)
                c->options.push_back({QStringLiteral("Möglichkeit %1 zu Frage %2").arg(j).arg(i + 1), j == i % 6});
        }
        list.append(std::move(q));
    }
    quiz.notifyQuestionsChanged();
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest block of the event loop while typing kCharacters into field,
// until the refresh after the last keystroke has been shown; and how many
// pages the view showed meanwhile.
struct Session {
    double longestBlockMs = 0;
    int refreshes = 0;
};

Session typeInto(QLineEdit *field, EmbeddedView *view, bool waitForRefresh)
{
    int loads = 0;
    const QMetaObject::Connection counting =
        QObject::connect(view, &EmbeddedView::loadFinished, view, [&loads](bool ok) { loads += ok ? 1 : 0; });

    // The probe: the longest gap between two of its ticks, less its interval.
    Session session;
    QElapsedTimer sinceLast;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        session.longestBlockMs = qMax(session.longestBlockMs, sinceLast.nsecsElapsed() / 1e6 - 1);
        sinceLast.start();
    });
    sinceLast.start();
    probe.start();

    int typed = 0;
    QTimer typist;
    typist.setInterval(kKeyIntervalMs);
    QObject::connect(&typist, &QTimer::timeout, &typist, [&] {
        const int key = typed % 26;
        const QString text(QLatin1Char(char('a' + key)));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        if (++typed == kCharacters)
            typist.stop();
    });
    typist.start();
    while (typed < kCharacters)
        wait(20);
    if (waitForRefresh) {
        const int loadsAtEnd = loads;
        QElapsedTimer clock;
        clock.start();
        while (loads == loadsAtEnd && clock.elapsed() < 5000)
            wait(20);
    }
    wait(200);
    probe.stop();
    QObject::disconnect(counting);
    session.refreshes = loads;
    return session;
}

void waitForPage(EmbeddedView *view)
{
    bool shown = false;
    const QMetaObject::Connection c = QObject::connect(view, &EmbeddedView::loadFinished, view, [&shown](bool ok) { shown = shown || ok; });
    QElapsedTimer clock;
    clock.start();
    while (!shown && clock.elapsed() < 60000)
        wait(50);
    QObject::disconnect(c);
    // The engine settles.
    wait(1000);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Figures {
    QList<double> withPreview;
    QList<double> withoutPreview;
    int refreshes = 0;
};

Figures run(int questions, int sessions)
{
    MainWindow main;
    main.show();
    main.startUp(QString(), false);
    fillQuiz(main.quiz(), questions);

    auto *tabs = main.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    auto *field = main.findChild<QLineEdit *>(QStringLiteral("edtFormTitel"));
    for (QWidget *w = field->parentWidget(); w && w != tabs; w = w->parentWidget()) {
        if (tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    PreviewWindow *preview = main.previewWindow();
    EmbeddedView *view = preview->view();

    // The sessions with and without the preview window take turns, so that a
    // busy spell of the machine slows both alike.
    Figures figures;
    for (int i = 0; i < sessions; ++i) {
        main.findChild<QAction *>(QStringLiteral("actPreviewWindows"))->trigger();
        waitForPage(view);
        main.activateWindow();
        field->setFocus();
        const Session with = typeInto(field, view, true);
        figures.withPreview << with.longestBlockMs;
        figures.refreshes += with.refreshes;

        preview->close();
        wait(500);
        figures.withoutPreview << typeInto(field, view, false).longestBlockMs;
    }

    Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
    main.close();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    // The embedded browser as the tests run it, unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir userDir;
    Paths::setUserDataPath(userDir.path());
    Prompts::setTestMode(true);

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {200, 2000};

    constexpr int kSessions = 3;
    bool allMet = true;
    for (int size : sizes) {
        const Figures f = run(size, kSessions);
        const double goal = size <= 200 ? 16 : 50;
        const double longest = median(f.withPreview);
        const bool met = longest <= goal;
        allMet = allMet && met;
        const auto list = [](const QList<double> &values) {
            QStringList out;
            for (double v : values)
                out << QString::number(v, 'f', 1);
            return out.join(QStringLiteral(", ")).toLocal8Bit();
        };
        std::printf("%5d questions, %d characters typed: longest block with the preview window %.1f ms (goal %.0f ms, %s; "
                    "sessions: %s; %d pages shown), without it %.1f ms (sessions: %s)\n",
                    size, kCharacters, longest, goal, met ? "met" : "MISSED", list(f.withPreview).constData(), f.refreshes,
                    median(f.withoutPreview), list(f.withoutPreview).constData());
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
