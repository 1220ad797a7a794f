// When the embedded browser is slow it is waited for, visibly; when it really
// fails, the user is told in German what happened.

#include "embeddedview.h"
#include "htmleditordialog.h"
#include "modaltest.h"
#include "pagescript.h"
#include "paths.h"
#include "prompts.h"
#include "updatewindow.h"

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// The renderer process of a view, which the tests stop, resume or kill as a
// loaded machine or a crash would.
qint64 rendererOf(EmbeddedView &view)
{
    // The process id belongs to the renderer of the view's page.
    const qint64 pid = view.webView()->page()->renderProcessPid();
    // Returns 0 when there is no id or when it is the test's own process. A renderer inside the
    // test process would otherwise be stopped or killed together with the test.
    return pid > 0 && pid != QCoreApplication::applicationPid() ? pid : 0;
}

QProgressDialog *busyWindow()
{
    // Only a visible progress dialog named pruvexBusy counts, so other progress windows are
    // ignored.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible() && d->objectName() == QLatin1String("pruvexBusy"))
            return d;
    }
    // nullptr means that no busy window is showing at the moment.
    return nullptr;
}
} // namespace

// Each test stops, kills or replaces the page of an embedded browser and checks what the user sees
// and what the code returns.
class TestBrowserFailures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_userDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        // Set before any view is created, so the browser's data stays in the temporary directory.
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }

    // Clears the recorded prompts, so each test reads only those it caused itself.
    void init() { Prompts::clearAsked(); }
    // Sets the wait times back to 500 and 120000 after every test, because slowEngineIsWaitedFor
    // changes them per row.
    void cleanup() { EmbeddedView::setWaitTimes(500, 120000); }

    void slowEngineIsWaitedFor_data()
    {
        // giveUpMs is the second wait time given to EmbeddedView for the row.
        QTest::addColumn<int>("giveUpMs");
        QTest::addColumn<bool>("userCancels");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("error");
        // Longer than the few seconds a script call was once given.
        QTest::newRow("slow: waited for") << 120000 << false << true << QString();
        // The renderer stays stopped for 3 s past the 1500 ms limit, so the view must give up with
        // this German error text.
        QTest::newRow("no answer at all") << 1500 << false << false
                                          << QStringLiteral("Der eingebettete Browser hat nach einer Sekunde nicht geantwortet.");
        // The watch timer clicks the busy window's only push button, and the call must then return
        // unanswered with no error text.
        QTest::newRow("the user gives up") << 120000 << true << false << QString();
    }

    void slowEngineIsWaitedFor()
    {
        QFETCH(int, giveUpMs);
        QFETCH(bool, userCancels);
        QFETCH(bool, answered);
        QFETCH(QString, error);
        EmbeddedView::setWaitTimes(200, giveUpMs);

        // The view is shown inside a real window so that its page has a renderer process to stop.
        QWidget owner;
        owner.resize(400, 300);
        auto *view = new EmbeddedView(EmbeddedView::Role::TextEditor, &owner);
        view->resize(400, 300);
        owner.show();
        // The document must be written while the renderer still runs; otherwise the write would
        // meet the stop itself.
        QVERIFY(view->writeDocument(QStringLiteral("<p>Langsam</p>")));
        const qint64 pid = rendererOf(*view);
        if (!pid)
            QSKIP("the engine runs without a renderer process of its own");

        // While the renderer is stopped the busy window stands over the
        // window, with a busy cursor, and the user may give up.
        QString busyText;
        bool busyCursor = false;
        // Polls every 20 ms. Its timeout still fires while bodyInnerHtml waits for the stopped
        // renderer, which is when the busy window shows.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            if (QProgressDialog *busy = busyWindow()) {
                busyText = busy->labelText();
                // The cursor is sampled in the same moment the busy window is seen, so both belong
                // to one wait.
                busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
                if (userCancels)
                    QTest::mouseClick(busy->findChild<QPushButton *>(), Qt::LeftButton);
            }
        });
        watch.start();
        ::kill(pid_t(pid), SIGSTOP);
        // Resumes the renderer later: after 6000 ms for the answered row, otherwise 3 s after the
        // view gave up. Example: a 1500 ms limit resumes at 4500 ms.
        QTimer::singleShot(answered ? 6000 : giveUpMs + 3000, [pid] { ::kill(pid_t(pid), SIGCONT); });

        // The call is made while the renderer is stopped, so the view must wait, show its busy
        // window, and then either answer or give up.
        bool ok = false;
        const QString body = view->bodyInnerHtml(&ok);
        // Stopped at once, so a later click cannot land on anything once the call has returned.
        watch.stop();
        ::kill(pid_t(pid), SIGCONT);

        // ok must match the row's answered column; a text is compared only when one came back.
        QCOMPARE(ok, answered);
        if (answered)
            QCOMPARE(body, QStringLiteral("<p>Langsam</p>"));
        QCOMPARE(view->errorText(), error);
        QCOMPARE(view->userCancelled(), userCancels);
        QCOMPARE(busyText, QStringLiteral("Der eingebettete Browser arbeitet noch …"));
        QVERIFY(busyCursor);
        // Once the call returns, the busy window must be gone and no override cursor may be left
        // behind.
        QVERIFY(!busyWindow());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Kills the renderer while the editor is open and checks that leaving the editor keeps the
    // field's text and names the crash.
    void crashedEngineIsNamedAndTheFieldKept()
    {
        QString text = QStringLiteral("<p>Bleibt</p>");
        auto run = ModalTest::whenShown<HtmlEditorDialog>([](HtmlEditorDialog *e) {
            // QVERIFY inside the callback returns before the kill when there is no own renderer.
            // The Yes answer would then never be prepared.
            const qint64 pid = rendererOf(*e->view());
            QVERIFY(pid);
            ::kill(pid_t(pid), SIGKILL);
            // The Yes answers the closing question, so the failing attempt to take the text is
            // actually made.
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            e->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        });
        // editText returns false and leaves the text alone when the text cannot be read back.
        QVERIFY(!HtmlEditorDialog::editText(nullptr, &text));
        QVERIFY_MODAL(run);
        QCOMPARE(text, QStringLiteral("<p>Bleibt</p>"));
        // The last prompt must be a message with the crash text, not a question.
        QCOMPARE(Prompts::asked().last().kind, QStringLiteral("message"));
        QCOMPARE(Prompts::asked().last().text,
                 QStringLiteral("Der HTML-Editor kann nicht verwendet werden. Der eingebettete Browser ist abgestürzt oder wurde beendet. "
                                "Der Text bleibt unverändert."));
    }

    void replacedDocumentIsNamedAndTheFieldKept()
    {
        // Whatever replaced the edited document (the engine, a page), its
        // body is not the text: nothing is written back, not even empty.
        QString text = QStringLiteral("<p>Bleibt</p>");
        auto run = ModalTest::whenShown<HtmlEditorDialog>([](HtmlEditorDialog *e) {
            // Loading an empty document fires loadFinished; the test waits for it up to 10 s
            // before leaving the editor.
            QSignalSpy loaded(e->view()->webView(), &QWebEngineView::loadFinished);
            e->view()->webView()->setHtml(QString());
            QVERIFY(loaded.wait(10000));
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            e->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        });
        // The empty body of the replacing page must not be written into the field.
        QVERIFY(!HtmlEditorDialog::editText(nullptr, &text));
        QVERIFY_MODAL(run);
        QCOMPARE(text, QStringLiteral("<p>Bleibt</p>"));
        QCOMPARE(Prompts::asked().last().kind, QStringLiteral("message"));
        QCOMPARE(Prompts::asked().last().text,
                 QStringLiteral("Der HTML-Editor kann nicht verwendet werden. Der bearbeitete Text wurde im eingebetteten Browser durch ein "
                                "anderes Dokument ersetzt. Der Text bleibt unverändert."));
    }

    void updateWindowWithoutServerSaysWhy()
    {
        // A port on this machine where nobody listens.
        QTcpServer probe;
        // Listening on port 0 of the local host lets the system choose a free port. Closing it
        // right away leaves a port where a connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        UpdateWindow window;
        // The window is pointed at that closed port, so loading the address fails with a refused
        // connection.
        window.setAddress(QStringLiteral("http://127.0.0.1:%1/versions/pruvexcheck.php?major=1&minor=3&bugfix=0").arg(port));
        QString shown;
        auto run = ModalTest::whenShown<UpdateWindow>([&shown](UpdateWindow *w) {
            EmbeddedView *view = w->m_previewView();
            // Retries for up to 10 s until the error page has the element with id grund.
            QTRY_VERIFY_WITH_TIMEOUT(evalJs(view, QStringLiteral("document.getElementById('grund') !== null")).toBool(), 10000);
            // Reads the page's visible text through the program's own script world, as evalJs
            // does.
            shown = evalJs(view, QStringLiteral("document.body.innerText")).toString();
            // Accepting ends exec below, so QVERIFY_MODAL can confirm that the callback ran.
            w->accept();
        });
        window.exec();
        QVERIFY_MODAL(run);
        QVERIFY2(shown.contains(QLatin1String("Die Seite konnte nicht geladen werden.")), qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String("Der Server 127.0.0.1 hat die Verbindung abgelehnt.")), qPrintable(shown));
    }
};

QTEST_MAIN(TestBrowserFailures)
#include "tst_browserfailures.moc"
