/*
 * Tests the preview window and the free function refreshPreview, using a FakeSource in place of
 * the main window. The fake hands out a fixed page, or a quiz to generate from, and counts both
 * kinds of generation. Each test builds its own PreviewWindow or EmbeddedView over the shared
 * m_source, and init resets that source before every test. It calls tick() or refreshPreview
 * directly instead of waiting for the timer. It then checks the written file's bytes and place,
 * the timer and the button caption, the loaded URL, and the scroll position in the page.
 */
#include "../testfiles.h"
#include "modaltest.h"
#include "embeddedview.h"
#include "freetextquestion.h"
#include "pagescript.h"
#include "quiz.h"
#include "paths.h"
#include "pagesource.h"
#include "prompts.h"
#include "previewwindow.h"

#include "pageencoding.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Captions the toggle button must show: kOn while the auto-preview timer runs, kOff after it has
// been switched off.
const QString kOn = QStringLiteral("Auto-Vorschau - AKTIV");
const QString kOff = QStringLiteral("Auto-Vorschau - NICHT AKTIV");

// Stands for the main window: hands out a fixed page.
class FakeSource : public PageSource
{
public:
    // Counts every call and runs the optional hook before returning succeeds. A test can therefore
    // post events from inside generation, or make generation fail with succeeds = false.
    bool generateHtml() override
    {
        ++calls;
        if (onGenerate)
            onGenerate();
        return succeeds;
    }
    // Rebuilt on each call from the current text and encoding, so changes a test makes to those
    // fields after construction take effect. The result is stored in the mutable m_page because
    // this const override must return a reference that outlives the call.
    const GeneratedPage &page() const override
    {
        m_page.text = text;
        m_page.bytes = PageEncoding::pageBytes(text, encoding);
        return m_page;
    }

    // With a quiz, the preview window generates from it instead.
    Quiz *pageQuiz() override { return quiz; }
    // Counts the pages generated from the quiz; the tests compare it with calls to tell quiz
    // generation from generation through generateHtml.
    void previewPageGenerated(const GeneratedPage &) override { ++quizPages; }

    QString text = QStringLiteral("<html><body>Quiz</body></html>\r\n");
    QString encoding = QStringLiteral("iso-8859-1");
    bool succeeds = true;
    int calls = 0;
    // Empty by default, in which case generateHtml only counts and returns.
    std::function<void()> onGenerate;
    Quiz *quiz = nullptr;
    int quizPages = 0;

private:
    mutable GeneratedPage m_page;
};

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private:
    // Shared by every test: the temporary folder becomes the user data path, m_main is the shown
    // parent of each window, and m_source is replaced by init.
    QTemporaryDir m_userDir;
    QWidget m_main;
    FakeSource m_source;

private slots:
    // Redirects the user data path into the temporary folder, so each file the window writes lands
    // there and can be inspected. Prompts run in test mode and are checked after every test by
    // cleanup.
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
        m_main.resize(668, 427);
        m_main.show();
    }

    // A fresh FakeSource per test, so counters, the hook, the quiz pointer and the success flag
    // never carry over from an earlier test.
    void init() { m_source = FakeSource(); }
    void cleanup() { QVERIFY_PROMPTS(); }

    // A new window starts with the caption on but the timer stopped, at a 1000 ms interval.
    // Opening starts the timer, and each click flips both the timer and the caption. Closing stops
    // the timer, and reopening is always on, even after closing while off.
    void switchingAndClosing()
    {
        PreviewWindow window(m_source, &m_main);
        QCOMPARE(window.windowTitle(), QStringLiteral("Vorschau"));
        QCOMPARE(window.activeButton()->text(), kOn);
        QVERIFY(!window.timer()->isActive());
        QCOMPARE(window.timer()->interval(), 1000);

        window.open();
        QVERIFY(window.isVisible());
        QVERIFY(window.timer()->isActive());
        QCOMPARE(window.activeButton()->text(), kOn);
        QCOMPARE(m_source.calls, 0); // the first page comes with the first tick

        QTest::mouseClick(window.activeButton(), Qt::LeftButton);
        QVERIFY(!window.timer()->isActive());
        QCOMPARE(window.activeButton()->text(), kOff);
        QTest::mouseClick(window.activeButton(), Qt::LeftButton);
        QVERIFY(window.timer()->isActive());
        QCOMPARE(window.activeButton()->text(), kOn);

        // Closing while on stops the timer and keeps the caption.
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(!window.timer()->isActive());
        QCOMPARE(window.activeButton()->text(), kOn);

        // Closed while off, opened again: on.
        window.open();
        // Does what a click does; switching off before closing checks that open() resets the state
        // to on.
        window.toggleAutoPreview();
        window.close();
        QCOMPARE(window.activeButton()->text(), kOff);
        window.open();
        QVERIFY(window.timer()->isActive());
        QCOMPARE(window.activeButton()->text(), kOn);
        window.close();
    }

    // Each row gives the declared encoding, the page text and the exact bytes expected on disk.
    // The same umlaut takes two bytes in UTF-8 and one in ISO-8859-1, and the capital-letter row
    // shows the encoding name is matched without regard to case.
    void tickWritesPageInUserFolder_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after the escape because "\xbcf" would read the f as part of the
        // hex escape.
        QTest::newRow("utf-8: umlaut in two bytes") << QStringLiteral("utf-8") << QStringLiteral("<p>Pr\u00fcfung</p>")
                                                    << QByteArray("<p>Pr\xc3\xbc"
                                                                  "fung</p>");
        QTest::newRow("UTF-8 in capitals: as declared") << QStringLiteral("UTF-8") << QStringLiteral("<p>Pr\u00fcfung</p>")
                                                        << QByteArray("<p>Pr\xc3\xbc"
                                                                      "fung</p>");
        QTest::newRow("iso-8859-1: code page") << QStringLiteral("iso-8859-1") << QStringLiteral("<p>Pr\u00fcfung</p>")
                                               << QByteArray("<p>Pr\xfc"
                                                             "fung</p>");
        QTest::newRow("CR LF unchanged") << QStringLiteral("utf-8") << QStringLiteral("<p>a</p>\r\n<p>b</p>\r\n")
                                         << QByteArray("<p>a</p>\r\n<p>b</p>\r\n");
    }

    void tickWritesPageInUserFolder()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        m_source.encoding = encoding;
        m_source.text = text;

        const QString programCopy = Paths::programFile(QStringLiteral("temp.htm"));
        const QFileInfo programBefore(programCopy);
        // An invalid QDateTime stands in when there is no program copy; the stamp is compared only
        // if the file exists afterwards.
        const QDateTime programStamp = programBefore.exists() ? programBefore.lastModified() : QDateTime();

        PreviewWindow window(m_source, &m_main);
        window.open();
        window.tick();

        const QString path = m_userDir.filePath(QStringLiteral("vorschau/temp.htm"));
        QCOMPARE(previewWindowFilePath(), path);
        QCOMPARE(TestFiles::readFile(path), bytes);
        // The window's page never collides with the tab's.
        QVERIFY(!QFile::exists(m_userDir.filePath(QStringLiteral("temp.htm"))));
        const QFileInfo programAfter(programCopy);
        QCOMPARE(programAfter.exists(), programBefore.exists());
        if (programAfter.exists())
            QCOMPARE(programAfter.lastModified(), programStamp);

        // QTRY because the web view loads asynchronously.
        QTRY_COMPARE(window.view()->webView()->url(), QUrl::fromLocalFile(path));
        window.close();
    }

    void refreshReplacesOldFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("uses a symbolic link to tell deleting from overwriting");
#else
        // The old file is a link to another file: overwriting it would change
        // that file, deleting it first leaves that file alone.
        const QString target = m_userDir.filePath(QStringLiteral("elsewhere.htm"));
        const QString path = m_userDir.filePath(QStringLiteral("refresh/temp.htm"));
        QVERIFY(TestFiles::writeFile(target, "old page, longer than the new one"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // path becomes a link to target, so a write through the link would land in target.
        QVERIFY(QFile::link(target, path));

        m_source.encoding = QStringLiteral("utf-8");
        m_source.text = QStringLiteral("new\r\n");
        // Events posted while the page is generated run during the pauses;
        // a refresh of the same view that arrives then is dropped.
        EmbeddedView view(EmbeddedView::Role::Preview);
        // eventLoopRan proves that queued events ran during generation. armed lets only the first
        // generation post the nested refresh, so the nested call cannot queue yet another.
        bool eventLoopRan = false;
        bool armed = true;
        m_source.onGenerate = [&] {
            if (!armed)
                return;
            armed = false;
            // Queued with zero delay: it can run only if the event loop is processed while
            // refreshPreview is still generating.
            QTimer::singleShot(0, [&] {
                eventLoopRan = true;
                refreshPreview(m_source, view, path);
            });
        };
        refreshPreview(m_source, view, path);

        QVERIFY(eventLoopRan);
        // One call means the nested refresh was dropped rather than generating a second time.
        QCOMPARE(m_source.calls, 1);
        // No longer a link: the old entry was removed before writing, so target keeps its longer
        // old content.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(TestFiles::readFile(path), QByteArray("new\r\n"));
        QCOMPARE(TestFiles::readFile(target), QByteArray("old page, longer than the new one"));
        QTRY_COMPARE(view.webView()->url(), QUrl::fromLocalFile(path));
#endif
    }

    // The window shows the page anew only when the quiz changed since the
    // page it shows; any change of the quiz counts.
    void refreshesOnlyWhenTheQuizChanged_data()
    {
        // The column holds a function so that each row can apply its own kind of change to the
        // same fresh quiz.
        QTest::addColumn<std::function<void(Quiz &)>>("change");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("nothing") << std::function<void(Quiz &)>([](Quiz &) {}) << false;
        QTest::newRow("a setting typed") << std::function<void(Quiz &)>([](Quiz &q) {
            q.setText(SettingKey::edtFormTitel, QStringLiteral("Neuer Titel"));
        }) << true;
        QTest::newRow("a colour") << std::function<void(Quiz &)>([](Quiz &q) { q.setColor(QStringLiteral("cboBGColor"), 0x0000FF); })
                                  << true;
        QTest::newRow("a question added") << std::function<void(Quiz &)>([](Quiz &q) {
            auto question = std::make_unique<FreeTextQuestion>();
            question->caption = QStringLiteral("Neue Frage");
            q.questions().append(std::move(question));
            q.notifyQuestionsChanged();
        }) << true;
    }

    void refreshesOnlyWhenTheQuizChanged()
    {
        QFETCH(std::function<void(Quiz &)>, change);
        QFETCH(bool, refreshes);
        Quiz quiz;
        m_source.quiz = &quiz;
        PreviewWindow window(m_source, &m_main);
        window.open();
        // Stops the timer so that only the explicit ticks below generate pages.
        window.toggleAutoPreview(); // the test ticks itself
        QSignalSpy shown(window.view(), &EmbeddedView::loadFinished);
        window.tick();
        QVERIFY(shown.wait(10000));
        const QString path = previewWindowFilePath();
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_source.quizPages, 1);
        QCOMPARE(m_source.calls, 0); // generated from the quiz, not through the HTML tab

        // With the file gone, its existence after the next tick shows whether the page was written
        // again.
        QVERIFY(QFile::remove(path));
        QSignalSpy loads(window.view()->webView(), &QWebEngineView::loadStarted);
        change(quiz);
        window.tick();
        QCOMPARE(QFile::exists(path), refreshes);
        QCOMPARE(m_source.quizPages, refreshes ? 2 : 1);
        // A load that never starts cannot be awaited, so a fixed pause gives a started load time
        // to signal.
        QTest::qWait(200);
        QCOMPARE(loads.isEmpty(), !refreshes);
        // Opening the window again always shows the page anew.
        window.close();
        window.open();
        window.toggleAutoPreview();
        window.tick();
        // Reopening adds one quiz page in both cases: 1 becomes 2 without the earlier refresh, and
        // 2 becomes 3 with it.
        QCOMPARE(m_source.quizPages, refreshes ? 3 : 2);
        window.close();
    }

    void refreshKeepsTheReadersPlace()
    {
        Quiz quiz;
        // Eighty questions make the page taller than 3000 px, so a scroll to 2000 has room to land
        // exactly.
        for (int i = 0; i < 80; ++i) {
            auto question = std::make_unique<FreeTextQuestion>();
            question->caption = QStringLiteral("Frage %1").arg(i + 1);
            quiz.questions().append(std::move(question));
        }
        m_source.quiz = &quiz;
        PreviewWindow window(m_source, &m_main);
        window.open();
        window.toggleAutoPreview();
        EmbeddedView *view = window.view();
        QSignalSpy loaded(view, &EmbeddedView::loadFinished);
        window.tick();
        QVERIFY(loaded.wait(10000));
        QVERIFY(evalJs(view, QStringLiteral("document.body.scrollHeight")).toInt() > 3000);

        evalJs(view, QStringLiteral("window.scrollTo(0, 2000)"));
        // The test waits until the page reports the new place, so the refresh below starts from
        // 2000 and not from 0.
        QTRY_COMPARE(view->webView()->page()->scrollPosition().y(), 2000.0);
        quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Geänderter Titel"));
        window.tick();
        QVERIFY(loaded.wait(10000));
        QTRY_VERIFY(evalJs(view, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Geänderter Titel")));
        QTRY_COMPARE(evalJs(view, QStringLiteral("window.scrollY")).toInt(), 2000);

        // Two refreshes before the first page is shown: the place stays.
        quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Erster"));
        window.tick();
        quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Zweiter"));
        // The second tick arrives before the first reload has finished. The place must still be
        // restored from before the first refresh, not taken from the half-loaded page.
        window.tick();
        QTRY_VERIFY(evalJs(view, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Zweiter")));
        QTRY_COMPARE(evalJs(view, QStringLiteral("window.scrollY")).toInt(), 2000);
        window.close();
    }

    // When generation fails, the last good file stays as it was and the view gets neither a
    // document nor a URL.
    void failedGenerationWritesNothing()
    {
        const QString path = m_userDir.filePath(QStringLiteral("failed/temp.htm"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(TestFiles::writeFile(path, "last good page"));
        m_source.succeeds = false;

        EmbeddedView view(EmbeddedView::Role::Preview);
        refreshPreview(m_source, view, path);

        QCOMPARE(m_source.calls, 1);
        QCOMPARE(TestFiles::readFile(path), QByteArray("last good page"));
        QVERIFY(!view.hasDocument());
        QVERIFY(view.webView()->url().isEmpty());
    }
};

// Creates the application and runs the slots: initTestCase once, then init, each test (once per
// data row) and cleanup.
QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
