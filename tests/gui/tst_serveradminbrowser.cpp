// The teacher's results area in a real browser (Qt WebEngine): the sample
// quiz is published and taken twice, then the teacher signs in through the
// form, opens Meine Quizze, the quiz's results and one submission,
// downloads the CSV and signs out. Each page is checked with axe-core and
// at a phone's width.

#include "publishfixture.h"

#include <QApplication>
#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using namespace PublishFixture;

namespace {

// Records the quiz page's alerts instead of showing them.
class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    // The messages of window.alert in the order shown; a failed submit prints them.
    QStringList alerts;

protected:
    // Recording instead of showing, so no dialog blocks the test.
    void javaScriptAlert(const QUrl &, const QString &msg) override { alerts << msg; }
};

} // namespace

// Drives a Qt WebEngine view against a running server: the participants take the quiz first, then
// the teacher's pages are checked in order, with each step depending on the page the one before
// left open.
class TestServerAdminBrowser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The server the browser talks to; url builds every address from its port.
    std::unique_ptr<RunningServer> m_server;
    // Reset after the view in cleanupTestCase, because the page uses it.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
    // Owned by m_view, which is its QObject parent; the member only points to it.
    RecordingPage *m_page = nullptr;
    Published m_quiz;
    // Source of axe-core; left empty when the file cannot be read, which switches the
    // accessibility check off.
    QString m_axe;

    // Addresses the server on the loopback interface; path is appended as given, so it has to
    // begin with a slash.
    QUrl url(const std::string &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port) + QString::fromStdString(path)); }

    // Runs in a world of its own: the area's pages allow no script, and the
    // test's must not depend on the page's policy.
    QVariant js(const QString &script, quint32 world = QWebEngineScript::ApplicationWorld)
    {
        // Held through shared_ptr, so an answer that arrives after the 20 s wait has ended still
        // writes to a live object.
        struct Answer
        {
            QVariant value;
            bool done = false;
        };
        const auto answer = std::make_shared<Answer>();
        m_page->runJavaScript(script, world, [answer](const QVariant &v) {
            answer->value = v;
            answer->done = true;
        });
        QElapsedTimer clock;
        clock.start();
        // Events are processed in 50 ms slices until the answer comes or 20 s pass; without an
        // answer the QVariant is invalid, so toString gives "" and toBool gives false.
        while (!answer->done && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!answer->done)
            qWarning("no answer to %s", qPrintable(script.left(80)));
        return answer->value;
    }

    bool load(const QUrl &url)
    {
        // The spy is created before load, so a load that finishes at once is still seen.
        QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
        m_page->load(url);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    // Clicks what the selector names and waits for the page that follows.
    bool click(const QString &selector)
    {
        // Only for clicks that load a page: without a navigation within 20 s this returns false.
        QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
        js(QStringLiteral("document.querySelector(%1).click(); true").arg(quoted(selector)));
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    static QString quoted(const QString &s)
    {
        // JSON encodes the one-element array and the brackets are cut off, leaving a quoted,
        // escaped JavaScript string: a'b becomes "a'b".
        return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    QString bodyText() { return js(QStringLiteral("document.body.innerText")).toString(); }

    // axe-core finds nothing of impact serious or critical; the others are
    // reported.
    void checkAccessibility(const QString &name)
    {
        if (m_axe.isEmpty())
            return;
        // The axe source is injected on each call. axe.run is asynchronous, so its result goes to
        // window.axeResult, which later calls in the same world poll. A failure of axe itself
        // becomes a critical finding and fails the check.
        js(m_axe + QStringLiteral("\n;window.axeResult = null;"
                                  "axe.run(document).then(r => { window.axeResult = JSON.stringify(r.violations.map("
                                  "v => ({id: v.id, impact: v.impact, nodes: v.nodes.map(n => n.html)}))); },"
                                  " e => { window.axeResult = JSON.stringify([{id: 'axe failed: ' + e, impact: 'critical', nodes: []}]); }); true"));
        QString result;
        // The null set above reads as an empty string, so polling goes on until the JSON arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!(result = js(QStringLiteral("window.axeResult")).toString()).isEmpty(), 30000);
        QStringList serious;
        QStringList others;
        for (const QJsonValue &v : QJsonDocument::fromJson(result.toUtf8()).array()) {
            QStringList nodes;
            for (const QJsonValue &n : v[QStringLiteral("nodes")].toArray())
                nodes << n.toString();
            const QString impact = v[QStringLiteral("impact")].toString();
            // Each finding becomes "id (impact): html | html" from the HTML of its nodes.
            const QString line = v[QStringLiteral("id")].toString() + QStringLiteral(" (") + impact + QStringLiteral("): ") + nodes.join(QStringLiteral(" | "));
            (impact == QLatin1String("serious") || impact == QLatin1String("critical") ? serious : others) << line;
        }
        if (!others.isEmpty())
            qInfo().noquote() << name << "other findings of axe-core:\n" << others.join(QLatin1Char('\n'));
        QVERIFY2(serious.isEmpty(), qPrintable(name + QLatin1Char('\n') + serious.join(QLatin1Char('\n'))));
    }

    // At a phone's width nothing but a table's own scroll box is wider
    // than the screen. PRUVEX_SCREENSHOTS names a folder for pictures of
    // both widths.
    void checkPhoneWidth(const QString &name)
    {
        saveScreenshot(name + QStringLiteral("-desktop"));
        // Kept so that the view goes back to its desktop size afterwards.
        const QSize desktop = m_view->size();
        m_view->resize(390, 800);
        // The resize reaches the page later, so this waits until the page reports the new width.
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("window.innerWidth")).toInt(), 390, 10000);
        // Elements inside a .table, or the .table itself, may overflow into its scroll box; 1 px
        // of rounding is allowed.
        const QString overflowing =
            js(QStringLiteral("Array.from(document.querySelectorAll('body *')).filter(e => !e.closest('.table') &&"
                              " e.getBoundingClientRect().right > window.innerWidth + 1).map(e => e.tagName + '.' + e.className).join(', ')"))
                .toString();
        QVERIFY2(overflowing.isEmpty(), qPrintable(name + QStringLiteral(": wider than the screen: ") + overflowing));
        // Catches any horizontal scrolling of the page as a whole, even when no single element is
        // reported above.
        QVERIFY2(js(QStringLiteral("document.documentElement.scrollWidth <= window.innerWidth")).toBool(), qPrintable(name));
        saveScreenshot(name + QStringLiteral("-phone"));
        m_view->resize(desktop);
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("window.innerWidth")).toInt(), desktop.width(), 10000);
    }

    void saveScreenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("PRUVEX_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        // Gives the page 300 ms to render before the grab.
        QTest::qWait(300);
        m_view->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    void checkPage(const QString &name)
    {
        checkAccessibility(name);
        checkPhoneWidth(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Accounts::init());
        QString axePath = qEnvironmentVariable("PRUVEX_AXE_JS");
        // Without the variable, axe-core is looked for next to the build folder.
        if (axePath.isEmpty())
            axePath = QStringLiteral(PRUVEX_BIN_DIR "/../axe/node_modules/axe-core/axe.min.js");
        QFile axeFile(axePath);
        if (axeFile.open(QIODevice::ReadOnly))
            m_axe = QString::fromUtf8(axeFile.readAll());
        else
            qWarning("axe-core is not installed (%s); scripts/test.sh installs it with npm. The accessibility check is skipped.",
                     qPrintable(axePath));

        m_server = std::make_unique<RunningServer>();
        QVERIFY(m_server->port > 0);
        addUser(*m_server, QStringLiteral("lehrerin"));
        auto c = m_server->client();
        // Publishes the sample project as the user lehrerin; later checks read the quiz by
        // m_quiz.id.
        m_quiz = publishAs(*m_server, token(c, QStringLiteral("lehrerin")), project(false));
        QVERIFY(!m_quiz.id.isEmpty());

        m_profile = std::make_unique<QWebEngineProfile>(); // off the record: no cookie survives the test
        m_view = std::make_unique<QWebEngineView>();
        // The page uses the off-the-record profile and is parented to the view.
        m_page = new RecordingPage(m_profile.get(), m_view.get());
        m_view->setPage(m_page);
        // 1100 is the desktop width that checkPhoneWidth returns to.
        m_view->resize(1100, 800);
        m_view->show();
    }

    void cleanupTestCase()
    {
        // The view, and with it its page, goes before the profile the page uses, and both before
        // the server.
        m_view.reset();
        m_profile.reset();
        m_server.reset();
    }

    // Two participants take the published quiz in the browser.
    void takeThePublishedQuiz()
    {
        // Muster submits first and Beispiel second, which fixes the orders checked later.
        const QStringList names = {QStringLiteral("Muster"), QStringLiteral("Beispiel")};
        for (const QString &name : names) {
            QVERIFY(load(url(pagePath(m_quiz.id))));
            // The quiz page's calls run in MainWorld, the page's own world, unlike the admin
            // area's calls.
            QCOMPARE(js(QStringLiteral("document.title"), QWebEngineScript::MainWorld).toString(), QStringLiteral("Quiz zur Erdkunde"));
            // Fills the answers and the participant's name and email through the form's own field
            // names.
            js(QStringLiteral("var f = document.PRUVEX; f.Frage1[2].checked = true; f.Frage2_0.checked = true;"
                              "f.Frage3_0.value = 'München'; f.Frage4[0].checked = true; f.Frage6_0.value = 'Ostsee';"
                              "f.Frage6_1.value = 'Nordsee'; f.LName.value = %1; f.LEMAIL.value = 'a@example.org'; true")
                   .arg(quoted(name)),
               QWebEngineScript::MainWorld);
            QVERIFY2(click(QStringLiteral("input[type=submit]")), qPrintable(m_page->alerts.join(QLatin1Char('\n'))));
            QVERIFY2(bodyText().contains(QStringLiteral("Fragen richtig beantwortet")), qPrintable(bodyText()));
        }
        // Both submissions must be stored in the server's database, not only shown.
        QCOMPARE(count(*m_server, QStringLiteral("SELECT COUNT(*) FROM submissions WHERE quiz_id = '%1'").arg(m_quiz.id)), 2);
    }

    void readTheResults()
    {
        // The area sends the browser to its sign-in form.
        QVERIFY(load(url(adminPath())));
        QVERIFY2(m_page->url().path().endsWith(QLatin1String("/admin/anmelden")), qPrintable(m_page->url().toString()));
        checkPage(QStringLiteral("anmelden"));
        js(QStringLiteral("document.getElementById('user').value = 'lehrerin'; document.getElementById('password').value = %1; true")
               .arg(quoted(QString::fromLatin1(kPassword))));
        QVERIFY(click(QStringLiteral("button[type=submit]")));

        // Meine Quizze: the quiz with its two submissions.
        QVERIFY2(bodyText().contains(QStringLiteral("Meine Quizze")), qPrintable(bodyText()));
        // The fourth cell of the first row holds the number of submissions.
        QCOMPARE(js(QStringLiteral("document.querySelector('tbody tr td:nth-of-type(4)').textContent")).toString(), QStringLiteral("2"));
        checkPage(QStringLiteral("meine-quizze"));

        // Ergebnisse: two rows, newest first.
        QVERIFY(click(QStringLiteral("tbody a")));
        QCOMPARE(m_page->url().path(), QString::fromStdString(adminPath(QStringLiteral("quiz/") + m_quiz.id)));
        // Newest first, so Beispiel, submitted second, comes before Muster.
        QCOMPARE(js(QStringLiteral("Array.from(document.querySelectorAll('tbody th a')).map(a => a.textContent).join('|')")).toString(),
                 QStringLiteral("Beispiel|Muster"));
        checkPage(QStringLiteral("ergebnisse"));
        // Sorted by name through the column's link.
        QVERIFY(click(QStringLiteral("thead th:nth-of-type(2) a")));
        // Sorting by name gives the same order, so aria-sort shows that the sort took effect.
        QCOMPARE(js(QStringLiteral("Array.from(document.querySelectorAll('tbody th a')).map(a => a.textContent).join('|')")).toString(),
                 QStringLiteral("Beispiel|Muster"));
        QCOMPARE(js(QStringLiteral("document.querySelector('thead th:nth-of-type(2)').getAttribute('aria-sort')")).toString(),
                 QStringLiteral("ascending"));
        // The filter form: version 1 from today on keeps both.
        js(QStringLiteral("document.getElementById('version').value = '1'; true"));
        QVERIFY(click(QStringLiteral("form.filter button")));
        // The filter travels in the query string.
        QVERIFY2(m_page->url().query().contains(QLatin1String("version=1")), qPrintable(m_page->url().toString()));
        QCOMPARE(js(QStringLiteral("document.querySelectorAll('tbody tr').length")).toInt(), 2);

        // Abgabe: the questions with the answers given.
        QVERIFY(click(QStringLiteral("tbody th a")));
        const QString submission = bodyText();
        QVERIFY2(submission.contains(QStringLiteral("Beispiel")) && submission.contains(QStringLiteral("Richtige Antwort")) &&
                     submission.contains(QStringLiteral("Diese Abgabe löschen")),
                 qPrintable(submission));
        checkPage(QStringLiteral("abgabe"));
        // history.back fires no load that click waits for, so both the address and the export link
        // are polled.
        js(QStringLiteral("history.back(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->url().path().endsWith(m_quiz.id), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("!!document.querySelector('a[href$=\"export.csv\"]')")).toBool(), 10000);

        // The CSV, downloaded as a browser does.
        QWebEngineDownloadRequest *download = nullptr;
        // Each download request is saved into m_dir and kept, so the test can wait until it
        // finishes.
        connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this, [&](QWebEngineDownloadRequest *request) {
            request->setDownloadDirectory(m_dir.path());
            request->accept();
            download = request;
        });
        js(QStringLiteral("document.querySelector('a[href$=\"export.csv\"]').click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(download && download->isFinished(), 20000);
        QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QVERIFY2(download->downloadFileName().startsWith(QLatin1String("Quiz zur Erdkunde ")) &&
                     download->downloadFileName().endsWith(QLatin1String(".csv")),
                 qPrintable(download->downloadFileName()));
        QFile csv(QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Splitting at each newline gives the header, the two rows and the empty piece after the
        // last newline.
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.size(), 4);
        // The file starts with the UTF-8 byte order mark, then the quoted header.
        QVERIFY(lines[0].startsWith("\xEF\xBB\xBF\"Zeit (UTC)\""));
        // The export lists Muster first, the oldest first, unlike the newest-first results table.
        QVERIFY(lines[1].contains("\"Muster\"") && lines[2].contains("\"Beispiel\""));

        // The statistics, the data-protection pages and the audit log.
        QVERIFY(load(url(adminPath(QStringLiteral("quiz/") + m_quiz.id + QStringLiteral("/statistik")))));
        // The statistics page has to draw a chart marked as an image.
        QVERIFY(js(QStringLiteral("!!document.querySelector('svg[role=img]')")).toBool());
        checkPage(QStringLiteral("statistik"));
        QVERIFY(load(url(adminPath(QStringLiteral("datenschutz?suche=Muster")))));
        QVERIFY2(bodyText().contains(QStringLiteral("Muster")), qPrintable(bodyText()));
        checkPage(QStringLiteral("datenschutz"));
        QVERIFY(load(url(adminPath(QStringLiteral("quiz/") + m_quiz.id + QStringLiteral("/aufbewahrung")))));
        checkPage(QStringLiteral("aufbewahrung"));
        QVERIFY(load(url(adminPath(QStringLiteral("protokoll")))));
        checkPage(QStringLiteral("protokoll"));

        // Abmelden ends the session: the area asks for the sign-in again.
        QVERIFY(click(QStringLiteral("header button[type=submit]")));
        QVERIFY2(bodyText().contains(QStringLiteral("Sie sind abgemeldet.")), qPrintable(bodyText()));
        QVERIFY(load(url(adminPath())));
        // After signing out, the area sends the browser back to its sign-in form.
        QVERIFY(m_page->url().path().endsWith(QLatin1String("/admin/anmelden")));
    }
};

QTEST_MAIN(TestServerAdminBrowser)
#include "tst_serveradminbrowser.moc"
