// "Zuletzt geöffnet", the autosave and the recovery after a crash.

#include "mainwindowfixture.h"
#include "modaltest.h"
#include "autosave.h"
#include "paths.h"
#include "projectfile.h"
#include "question.h"
#include "quiz.h"
#include "recentfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// Title that the crashing child gives its quiz; the later checks compare the title of the quiz
// they see against it to tell a restored quiz from the saved project.
const QString kCrashTitle = QStringLiteral("Vor dem Absturz geändert");
// main looks for this switch as argv[1], with a project path as argv[2]; the same test binary then
// runs as the child that the test kills, and no tests run in it.
const char *kChildSwitch = "--crash-child";

// Autosave::folder is read again on each call, so the count follows whatever user data path is set
// at that moment; only .pvx files directly in that folder are counted.
QStringList recoveryFiles()
{
    return QDir(Autosave::folder()).entryList({QStringLiteral("*.pvx")}, QDir::Files);
}

// A fresh Quiz is loaded for each call; a missing or broken file gives "(unreadable)", which
// matches no real title, so the comparison that follows fails rather than this helper.
QString titleIn(const QString &path)
{
    Quiz q;
    return loadProjectFile(q, path) ? q.text(SettingKey::edtFormTitel) : QStringLiteral("(unreadable)");
}

// The run that crashes: opens the project, changes it, and waits for its
// autosave until the test kills it.
int runCrashChild(const QString &project)
{
    MainWindow window;
    window.show();
    window.startUp(project, false);
    // Both changes set the running quiz apart from the saved project: the title becomes
    // kCrashTitle and one question is added, while the saved project has none.
    window.quiz().setText(SettingKey::edtFormTitel, kCrashTitle);
    window.quiz().questions().append(createQuestion(QuestionKind::FreeText));
    window.quiz().notifyQuestionsChanged();
    // Stays in the event loop so the autosave timer can fire; the process is meant to end only
    // through the parent's SIGKILL.
    return QApplication::exec();
}
} // namespace

// Runs against a MainWindow that init opens fresh for each test function and cleanup closes, with
// the per-user data kept in a temporary folder.
class TestRecentAndRecovery : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions; recoveryAfterCrash moves the user data path into a subfolder
    // of it for each row, and init and cleanup point it back here.
    QTemporaryDir m_userDir;
    QTemporaryDir m_work;
    // Tests that restart the window replace it themselves and leave a window open at the end,
    // because cleanup always closes whatever this holds.
    std::unique_ptr<MainWindow> m_window;

    QString work(const QString &name) const { return m_work.filePath(name); }
    // The project has only its title set; qFatal stops the whole run when it cannot be written,
    // since every later step needs the file.
    QString makeProject(const QString &name, const QString &title)
    {
        Quiz q;
        q.setText(SettingKey::edtFormTitel, title);
        const QString path = work(name);
        if (!saveProjectFile(q, path))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QMenu *recentMenu() { return child<QMenu>(m_window.get(), "mnuRecent"); }
    QList<QAction *> recentEntries()
    {
        // Emitting aboutToShow rebuilds the entries as opening the menu would; only actions
        // carrying data count as entries, and the tests read that data as the file path.
        emit recentMenu()->aboutToShow();
        QList<QAction *> entries;
        for (QAction *a : recentMenu()->actions())
            if (a->data().isValid())
                entries << a;
        return entries;
    }

private slots:
    // Prompts in test mode take their answers from setNextAnswer, and the 100 ms autosave interval
    // from the environment keeps the QTRY waits short.
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        QVERIFY(m_work.isValid());
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
        qputenv("PRUVEX_AUTOSAVE_MS", "100");
    }
    void init()
    {
        // Set again before each test because recoveryAfterCrash changes the path while it runs.
        Paths::setUserDataPath(m_userDir.path());
        RecentFiles::clear();
        m_window = MainWindowFixture::open();
    }
    void cleanup()
    {
        // The problems are checked only after the path is restored, so a failing check, which
        // returns at once, still leaves the next test with the default folder.
        const QStringList problems = MainWindowFixture::close(m_window);
        Paths::setUserDataPath(m_userDir.path());
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    // ---- Zuletzt geöffnet ----

    // Load and Save as put a project on top; the list keeps the last eight,
    // each once, in the per-user folder, and the next start shows it.
    void recentFilesKeepTheLastEight()
    {
        QStringList paths;
        // Ten Save-as calls to ten different paths; with room for eight, p9 down to p2 stay and p0
        // and p1 drop off.
        for (int i = 0; i < 10; ++i) {
            paths << work(QStringLiteral("p%1.pvx").arg(i));
            Prompts::setNextAnswer(paths.last());
            QVERIFY(m_window->saveFileAs());
        }
        QStringList expected;
        for (int i = 9; i >= 2; --i)
            expected << paths.at(i);
        QCOMPARE(RecentFiles::list(), expected);

        // Answers are used in the order given: No to the question whether to save the current
        // file, then p4 for the open dialog.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        Prompts::setNextAnswer(paths.at(4));
        QVERIFY(m_window->openFile());
        // Opening p4 again moves it to the front without a second copy: p4, p9, p8, p7, p6, p5,
        // p3, p2.
        expected.removeAll(paths.at(4));
        expected.prepend(paths.at(4));
        QCOMPARE(RecentFiles::list(), expected);
        QVERIFY(QFile::exists(m_userDir.filePath(QStringLiteral("pruvex.ini"))));

        // Closing and reopening shows that the list is read back from pruvex.ini and not only kept
        // in memory.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
        m_window = MainWindowFixture::open();
        QStringList shown;
        for (QAction *a : recentEntries())
            shown << a->data().toString();
        QCOMPARE(shown, expected);
        // The first entry's label starts with the accelerator "&1 ".
        QVERIFY(recentEntries().first()->text().startsWith(QStringLiteral("&1 ")));
    }

    // An entry opens its project as Load does; a missing file is greyed and
    // "Fehlende Dateien entfernen" drops it.
    void recentMenuOpensAndDropsMissing()
    {
        const QString kept = makeProject(QStringLiteral("geografie.pvx"), QStringLiteral("Geografie"));
        const QString gone = makeProject(QStringLiteral("weg.pvx"), QStringLiteral("Weg"));
        // Added in this order, so kept is on top and gone is second.
        RecentFiles::add(gone);
        RecentFiles::add(kept);
        // The file is removed after the entry exists, so the menu has to notice the missing file
        // itself.
        QVERIFY(QFile::remove(gone));

        QList<QAction *> entries = recentEntries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0)->isEnabled());
        QVERIFY(!entries.at(1)->isEnabled());
        QVERIFY(entries.at(1)->text().endsWith(QStringLiteral("(nicht gefunden)")));
        QAction *removeMissing = child<QAction>(m_window.get(), "actRecentRemoveMissing");
        QVERIFY(removeMissing->isEnabled());

        // The single No answers the save question; the checks below expect exactly that one
        // prompt.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        entries.at(0)->trigger();
        QCOMPARE(Prompts::asked().size(), 1);
        QCOMPARE(Prompts::asked().first().text, QStringLiteral("Soll die aktuelle Datei gespeichert werden?"));
        QCOMPARE(m_window->quiz().text(SettingKey::edtFormTitel), QStringLiteral("Geografie"));
        QVERIFY(m_window->isSaved());
        QCOMPARE(m_window->savePath(), kept);

        // A file that went away after the menu was built is reported and dropped.
        QVERIFY(!m_window->openRecentFile(gone));
        // A missing file is reported as a message prompt, and the entry is dropped from the list.
        QCOMPARE(Prompts::asked().last().kind, QStringLiteral("message"));
        QCOMPARE(RecentFiles::list(), QStringList{kept});

        // The menu is rebuilt before the action is triggered, as it would be when a user opens it
        // first.
        RecentFiles::add(gone);
        recentEntries();
        child<QAction>(m_window.get(), "actRecentRemoveMissing")->trigger();
        QCOMPARE(RecentFiles::list(), QStringList{kept});
        child<QAction>(m_window.get(), "actRecentClear")->trigger();
        QVERIFY(RecentFiles::list().isEmpty());
    }

    // ---- Autosave ----

    // A change, not a load or a save, starts the autosave; it writes the
    // recovery file and never the project; saving and a normal end remove it.
    void autosaveFollowsChanges()
    {
        const QString project = work(QStringLiteral("autosave.pvx"));
        Prompts::setNextAnswer(project);
        // Save as gives the window a project path and leaves it saved, so nothing yet starts the
        // autosave.
        QVERIFY(m_window->saveFileAs());
        const QString saved = titleIn(project);
        // 300 ms is three autosave intervals, long enough to show that loading and saving write no
        // recovery file.
        QTest::qWait(300);
        QVERIFY(recoveryFiles().isEmpty());

        m_window->quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Ungespeichert"));
        // QTRY waits up to its default timeout for the autosave timer to fire.
        QTRY_COMPARE(recoveryFiles().size(), 1);
        QCOMPARE(titleIn(m_window->autosave()->recoveryFile()), QStringLiteral("Ungespeichert"));
        QCOMPARE(titleIn(project), saved);

        // No wait here: saving must remove the recovery file at once.
        QVERIFY(m_window->saveFile());
        QVERIFY(recoveryFiles().isEmpty());

        // Appending through questions() is followed by notifyQuestionsChanged, as in the crash
        // child, and the test expects that change to start the autosave too.
        m_window->quiz().questions().append(createQuestion(QuestionKind::SingleChoice));
        m_window->quiz().notifyQuestionsChanged();
        QTRY_COMPARE(recoveryFiles().size(), 1);
        // A normal close removes the recovery file; a new window is then opened so that cleanup
        // has one to close.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
        QVERIFY(recoveryFiles().isEmpty());
        m_window = MainWindowFixture::open();
    }

    // ---- Recovery after a crash ----

    void recoveryAfterCrash_data()
    {
        // For each answer to the recovery question: whether the crashed run's changes appear, and
        // whether the recovery file is still offered at a later start. Only Cancel leaves it.
        QTest::addColumn<Prompts::Answer>("answer");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("offeredAgain");
        QTest::newRow("Wiederherstellen") << Prompts::Yes << true << false;
        QTest::newRow("Verwerfen") << Prompts::No << false << false;
        QTest::newRow("closed without a choice") << Prompts::Cancel << false << true;
    }
    void recoveryAfterCrash()
    {
        QFETCH(Prompts::Answer, answer);
        QFETCH(bool, restored);
        QFETCH(bool, offeredAgain);
        const QString project = makeProject(QStringLiteral("absturz.pvx"), QStringLiteral("Vor dem Absturz"));
        // Each row gets its own home, named after the data tag without spaces, for example
        // "closedwithoutachoice", so a file left by one row cannot reach another.
        const QString home = m_userDir.filePath(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        // The child gets XDG_DATA_HOME set to the same home; the test relies on both processes
        // using the same autosave folder.
        Paths::setUserDataPath(home + QStringLiteral("/Pruvex"));

        QProcess crashing;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        env.insert(QStringLiteral("PRUVEX_AUTOSAVE_MS"), QStringLiteral("200"));
        crashing.setProcessEnvironment(env);
        // The child's error output appears in the test's own output.
        crashing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        crashing.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), project});
        QVERIFY(crashing.waitForStarted());
        // 60 s allows for the child building a whole window before its first autosave.
        QTRY_VERIFY_WITH_TIMEOUT(recoveryFiles().size() == 1, 60000);
        // A running instance's file is not offered to another.
        QVERIFY(Autosave::orphans().isEmpty());
        ::kill(pid_t(crashing.processId()), SIGKILL);
        QVERIFY(crashing.waitForFinished());
        QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
        QCOMPARE(Autosave::orphans().size(), 1);
        // Kept so that the prompt text can be checked for the date and time of the autosave.
        const QDateTime savedAt = Autosave::orphans().first().savedAt;
        QCOMPARE(titleIn(project), QStringLiteral("Vor dem Absturz"));

        // The next start asks, naming the project and the time.
        const QStringList closing = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(closing);
        Prompts::setNextAnswer(QVariant::fromValue(answer));
        // Built directly rather than through the fixture, so that the queued answer is used by the
        // recovery question that startUp asks with no project given.
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        m_window->startUp(QString(), false);
        const QList<Prompts::Asked> asked = Prompts::asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().kind, QStringLiteral("choice"));
        QCOMPARE(asked.first().title, QStringLiteral("Wiederherstellung"));
        QCOMPARE(asked.first().proposed, QStringLiteral("&Wiederherstellen|&Verwerfen"));
        // The path is compared in native separators, as the prompt shows it.
        QVERIFY2(asked.first().text.contains(QDir::toNativeSeparators(project)), qPrintable(asked.first().text));
        QVERIFY2(asked.first().text.contains(savedAt.toString(QStringLiteral("dd.MM.yyyy"))), qPrintable(asked.first().text));
        QVERIFY2(asked.first().text.contains(savedAt.toString(QStringLiteral("HH:mm:ss"))), qPrintable(asked.first().text));
        // Cleared so that later calls to asked() show only prompts that come after this point.
        Prompts::clearAsked();

        const Quiz &quiz = m_window->quiz();
        // Yes restores kCrashTitle and the one added question; No and Cancel leave a quiz without
        // questions.
        QCOMPARE(quiz.text(SettingKey::edtFormTitel) == kCrashTitle, restored);
        QCOMPARE(quiz.questions().count(), restored ? 1 : 0);
        QCOMPARE(Autosave::orphans().size(), offeredAgain ? 1 : 0);
        // The project itself was never written by the autosave.
        QCOMPARE(titleIn(project), QStringLiteral("Vor dem Absturz"));
        if (restored) {
            // The restored quiz belongs to its project again, and this run
            // holds its own copy until it ends normally.
            QCOMPARE(m_window->savePath(), project);
            QCOMPARE(m_window->statusText(), project);
            // The restored run writes its own recovery file while it runs, holding the crashed
            // changes; the orphan it came from is gone.
            QCOMPARE(recoveryFiles().size(), 1);
            QCOMPARE(titleIn(m_window->autosave()->recoveryFile()), kCrashTitle);
        }
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
        // After a normal close only the Cancel row still has a file, the orphan offered again at
        // the next start.
        QCOMPARE(recoveryFiles().size(), offeredAgain ? 1 : 0);
        // Back to the shared folder before the fixture window opens, so that cleanup and the next
        // test use it.
        Paths::setUserDataPath(m_userDir.path());
        m_window = MainWindowFixture::open();
    }
};

int main(int argc, char *argv[])
{
    // Qt requires this attribute to be set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Child mode needs both the switch and the project path; any other arguments go to QTest.
    if (argc > 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return runCrashChild(QString::fromLocal8Bit(argv[2]));
    TestRecentAndRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recentandrecovery.moc"
