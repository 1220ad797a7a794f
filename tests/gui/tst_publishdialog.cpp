// "Datei" → "Veröffentlichen …" driven through the real main window against
// a live quiz server on loopback: publishing, the list and replacing, the
// address, its QR code (read back with zbarimg), the page of access codes,
// every failure message, the warning about plain http, and cancelling a
// call to a server that never answers. The project is never changed, and
// the password never reaches the settings file.

#include "mainwindowfixture.h"
#include "modaltest.h"
#include "accounts.h"
#include "paths.h"
#include "projectfile.h"
#include "publishclient.h"
#include "publishdialog.h"
#include "qrcode.h"
#include "quiz.h"
#include "serverrunner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

// The password of every test account. The tests check that it never appears in the settings file
// or stays in the password field.
const char *const kPassword = "richtig-geheim-1";
// The title given to the sample quiz; it is compared with the title the server stores and with the
// slips on the codes page.
const QString kTitle = QStringLiteral("Erdkunde Klasse 7b");

// One hash for every test account: Argon2id is slow on purpose.
QString passwordHash()
{
    // A function-local static, hashed once on first use and reused for every account in every
    // test.
    static const QString hash = Accounts::hashPassword(QString::fromLatin1(kPassword));
    return hash;
}

// Ends the whole run with qFatal unless the store reports Done, since no test can go on without
// the account.
void addUser(RunningServer &s, const QString &name)
{
    QString error;
    if (s.store->addUser(name, passwordHash(), false, s.now, &error) != Store::Outcome::Done)
        qFatal("addUser: %s", qPrintable(error));
}

// The server's base address on loopback, with the trailing slash that the address checks and the
// q/ prefix rely on.
QString baseOf(const RunningServer &s)
{
    return QStringLiteral("http://127.0.0.1:%1/quiz/v13/").arg(s.port);
}

// A missing or unreadable file reads as an empty string, so a later "does not contain" check on it
// passes.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A loopback port that nobody listens on.
int closedPort()
{
    // Listens on a free port chosen by the system. The probe is destroyed on return, so the port
    // it got is closed again and a connection to it finds no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestPublishDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_userDir;
    QTemporaryDir m_work;
    // Recreated by init for each test; m_project is the path of the sample saved and opened for
    // that test.
    std::unique_ptr<MainWindow> m_window;
    QString m_project;

    template <typename T>
    T *control(PublishDialog *d, const char *name)
    {
        return child<T>(d, name);
    }
    // The dialog of the window's command, pointed at server, with the login.
    PublishDialog *openDialog(const QString &server, const QString &user = QStringLiteral("lehrerin"),
                              const QString &password = QString::fromLatin1(kPassword))
    {
        // Opens the dialog through the window's own action, as the menu would, and ends the run if
        // no visible dialog results.
        m_window->findChild<QAction *>(QStringLiteral("actPublish"))->trigger();
        PublishDialog *d = m_window->publishDialog();
        if (!d || !d->isVisible())
            qFatal("the dialog did not open");
        control<QComboBox>(d, "cboPublishServer")->setCurrentText(server);
        control<QLineEdit>(d, "edtPublishUser")->setText(user);
        // The password is typed only when the field is enabled. After a login in the same run the
        // field is disabled (checked in publishListAndReplace), so the empty password passed there
        // is never typed.
        if (control<QLineEdit>(d, "edtPublishPassword")->isEnabled())
            control<QLineEdit>(d, "edtPublishPassword")->setText(password);
        return d;
    }
    void closeDialog()
    {
        if (PublishDialog *d = m_window->publishDialog()) {
            QTest::mouseClick(control<QPushButton>(d, "btnPublishClose"), Qt::LeftButton);
            // QTRY waits until the window has dropped its dialog before the next step or the next
            // test.
            QTRY_VERIFY(!m_window->publishDialog());
        }
    }
    // The sample quiz (six questions) under title, saved in the work
    // folder and opened as Load does.
    QString openSample(const QString &title, const QString &name)
    {
        // Loads beispiel.pvx from the build folder, retitles it, saves it to the work folder and
        // opens that file with openPath. The window then has a save path and a clean undo stack to
        // compare against.
        Quiz q;
        if (!loadProjectFile(q, QStringLiteral(PRUVEX_BIN_DIR "/beispiel.pvx")))
            qFatal("beispiel.pvx");
        q.setText(SettingKey::edtFormTitel, title);
        const QString path = m_work.filePath(name);
        if (!saveProjectFile(q, path) || !m_window->openPath(path))
            qFatal("cannot open %s", qPrintable(path));
        return path;
    }
    // Keeps only prompts of kind "message", the failure boxes; questions and openUrl prompts are
    // left out.
    QStringList messages()
    {
        QStringList out;
        for (const Prompts::Asked &a : Prompts::asked())
            if (a.kind == QLatin1String("message"))
                out << a.text;
        return out;
    }

private slots:
    // Accounts::init comes before the first hash, and the hash is computed here so its cost is
    // paid before the first test.
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        QVERIFY(m_work.isValid());
        QVERIFY(Accounts::init());
        QVERIFY(!passwordHash().isEmpty());
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }
    // Removing the settings file and calling PublishClient::forgetAll keep a server or login from
    // an earlier test out of this one.
    void init()
    {
        QFile::remove(Paths::userFile(QStringLiteral("pruvex.ini")));
        PublishClient::forgetAll();
        m_window = MainWindowFixture::open();
        m_project = openSample(kTitle, QStringLiteral("quiz.pvx"));
    }
    // Closes the dialog before the window; MainWindowFixture::close reports any problems, and they
    // must be empty.
    void cleanup()
    {
        closeDialog();
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    // Without a remembered server the quiz script's own server is offered.
    void defaultServer()
    {
        // The mailer address ends in quiz.php; the offered server is the folder that contains it.
        m_window->quiz().setText(SettingKey::cboFormMailer, QStringLiteral("https://quiz.example.org/quiz/v13/quiz.php"));
        m_window->findChild<QAction *>(QStringLiteral("actPublish"))->trigger();
        PublishDialog *d = m_window->publishDialog();
        QVERIFY(d);
        QCOMPARE(control<QComboBox>(d, "cboPublishServer")->currentText(), QStringLiteral("https://quiz.example.org/quiz/v13/"));
        QCOMPARE(d->base(), QStringLiteral("https://quiz.example.org/quiz/v13/"));
        QCOMPARE(PublishClient::baseAddress(QStringLiteral("quiz.example.org/quiz/v13/quiz.php")), QStringLiteral("http://quiz.example.org/quiz/v13/"));
        QVERIFY(PublishClient::isPlainRemote(QStringLiteral("http://quiz.example.org/")));
        QVERIFY(!PublishClient::isPlainRemote(QStringLiteral("https://quiz.example.org/")));
        QVERIFY(!PublishClient::isPlainRemote(QStringLiteral("http://127.0.0.1:8080/")));
        QVERIFY(!PublishClient::isPlainRemote(QStringLiteral("http://localhost/")));
        QVERIFY(!PublishClient::isPlainRemote(QStringLiteral("http://[::1]:8080/")));
    }

    // Publish with access codes; the address, its QR code and the codes
    // page; then, in the same run and without the password, a new version
    // of the same quiz.
    void publishListAndReplace()
    {
        // A live server for this test; its store is queried directly to see what was actually
        // published.
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        // Snapshots of the quiz bytes and the project file, compared after publishing to show that
        // neither changed.
        const QByteArray before = ProjectFile::toBytes(m_window->quiz());
        const QString fileBefore = readText(m_project);
        PublishDialog *d = openDialog(baseOf(s));
        control<QSpinBox>(d, "spnPublishCodes")->setValue(5);
        control<QSpinBox>(d, "spnPublishMinutes")->setValue(45);
        QTest::mouseClick(control<QPushButton>(d, "btnPublish"), Qt::LeftButton);
        // Busy right after the click, because the call runs asynchronously while the event loop
        // keeps going.
        QVERIFY(d->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && control<QGroupBox>(d, "grpPublished")->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), 20000);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('\n'))));

        // The address the server gave, shown, copied and opened.
        const QString url = d->publishedAddress();
        QVERIFY2(url.startsWith(baseOf(s) + QStringLiteral("q/")), qPrintable(url));
        QCOMPARE(control<QLineEdit>(d, "edtPublishedAddress")->text(), url);
        // The id is the last path segment of the address: an address ending in q/abc gives abc.
        const QString id = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        Store::Published p;
        QString error;
        QCOMPARE(s.store->published(id, &p, &error), Store::Outcome::Done);
        QCOMPARE(p.version, 1);
        QCOMPARE(p.title, kTitle);
        QCOMPARE(p.minutes, 45);
        QVERIFY(p.codesRequired);
        QVERIFY(control<QLabel>(d, "lblPublishStatus")->text().contains(QStringLiteral("5 Zugangscodes")));
        QTest::mouseClick(control<QPushButton>(d, "btnCopyAddress"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), url);
        QTest::mouseClick(control<QPushButton>(d, "btnOpenAddress"), Qt::LeftButton);
        // In test mode, opening the address is recorded as an openUrl prompt that carries the
        // address.
        QCOMPARE(Prompts::asked().last().kind, QStringLiteral("openUrl"));
        QCOMPARE(Prompts::asked().last().text, url);

        // Nothing the user made changed, and the password is nowhere on disk.
        QCOMPARE(ProjectFile::toBytes(m_window->quiz()), before);
        QVERIFY(m_window->undoStack()->isClean());
        QVERIFY(m_window->isSaved());
        QCOMPARE(m_window->savePath(), m_project);
        QCOMPARE(readText(m_project), fileBefore);
        const QString ini = readText(Paths::userFile(QStringLiteral("pruvex.ini")));
        QVERIFY2(ini.contains(baseOf(s)), qPrintable(ini));
        // The address is remembered in the settings file, but the password is in neither that file
        // nor the field.
        QVERIFY(!ini.contains(QString::fromLatin1(kPassword)));
        QVERIFY(!control<QLineEdit>(d, "edtPublishPassword")->text().contains(QString::fromLatin1(kPassword)));

        // The QR code, as PNG for a projector and as SVG.
        const QString png = m_work.filePath(QStringLiteral("qr.png"));
        const QString svg = m_work.filePath(QStringLiteral("qr.svg"));
        // setNextAnswer supplies the file name that the save dialog would have returned.
        Prompts::setNextAnswer(png);
        QTest::mouseClick(control<QPushButton>(d, "btnSaveQrPng"), Qt::LeftButton);
        Prompts::setNextAnswer(svg);
        QTest::mouseClick(control<QPushButton>(d, "btnSaveQrSvg"), Qt::LeftButton);
        const QImage image(png);
        // At least 900 px wide for a projector, with a white corner pixel inside the quiet zone.
        QVERIFY(image.width() >= 900);
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white)); // the quiet zone
        const QString svgText = readText(svg);
        QVERIFY(svgText.startsWith(QStringLiteral("<?xml")));
        QVERIFY(svgText.contains(QStringLiteral("<path fill=\"#000\" d=\"M")));
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // zbarimg is optional. Without it the read-back is skipped, and the test ends in QSKIP
        // only after every other check has run.
        if (!zbarimg.isEmpty()) {
            QProcess zbar;
            zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
            QVERIFY(zbar.waitForFinished(20000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);
        }

        // The page of codes: five slips, each code once, the title.
        const QStringList codes = d->accessCodes();
        // Five because spnPublishCodes was set to 5; each code must appear on exactly one slip,
        // and the title once per slip.
        QCOMPARE(codes.size(), 5);
        const QString codesPath = m_work.filePath(QStringLiteral("codes.html"));
        Prompts::setNextAnswer(codesPath);
        QTest::mouseClick(control<QPushButton>(d, "btnSaveCodes"), Qt::LeftButton);
        const QString page = readText(codesPath);
        QCOMPARE(page.count(QStringLiteral("<div class=\"slip\">")), 5);
        for (const QString &code : codes)
            QCOMPARE(page.count(QStringLiteral("<div class=\"code\">%1</div>").arg(code)), 1);
        QCOMPARE(page.count(QStringLiteral("<div class=\"title\">%1</div>").arg(kTitle)), 5);
        QVERIFY(page.contains(QStringLiteral("<svg")));
        QVERIFY(page.contains(QStringLiteral("@media print")));
        QVERIFY(page.contains(QStringLiteral("dashed")));

        // The list holds the quiz; a picture of the dialog for a look.
        auto *list = control<QTreeWidget>(d, "lstPublished");
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toString(), id);
        // A picture of the dialog is saved only when the environment variable names a path.
        if (!qEnvironmentVariableIsEmpty("PRUVEX_PUBLISH_SCREENSHOT"))
            d->grab().save(qEnvironmentVariable("PRUVEX_PUBLISH_SCREENSHOT"));
        closeDialog();
        // Clears the recorded prompts, so messages() in the second half sees only new ones.
        Prompts::clearAsked();

        // The same run: no password asked, the list is there, the quiz is
        // replaced by a new version under its address; its codes stay.
        openSample(kTitle + QStringLiteral(" (neu)"), QStringLiteral("neu.pvx"));
        // An empty password: the login from the first publish is reused, and the disabled field
        // confirms it.
        d = openDialog(baseOf(s), QStringLiteral("lehrerin"), QString());
        QVERIFY(!control<QLineEdit>(d, "edtPublishPassword")->isEnabled());
        QVERIFY(control<QLabel>(d, "lblPublishLogin")->text().contains(QStringLiteral("lehrerin")));
        list = control<QTreeWidget>(d, "lstPublished");
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), 20000);
        // Selecting the published entry makes the next publish a replacement and loads that quiz's
        // rules into the controls.
        list->setCurrentItem(list->topLevelItem(1));
        // The rules of the quiz replaced are offered again.
        QCOMPARE(control<QSpinBox>(d, "spnPublishMinutes")->value(), 45);
        QCOMPARE(control<QSpinBox>(d, "spnPublishCodes")->specialValueText(), QStringLiteral("bisherige behalten"));
        QTest::mouseClick(control<QPushButton>(d, "btnPublish"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && control<QGroupBox>(d, "grpPublished")->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), 20000);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('\n'))));
        QCOMPARE(d->publishedAddress(), url);
        // A new version issues no new codes, and the save button for codes is hidden. On the
        // server the five open codes remain.
        QVERIFY(d->accessCodes().isEmpty());
        QVERIFY(!control<QPushButton>(d, "btnSaveCodes")->isVisible());
        QCOMPARE(s.store->published(id, &p, &error), Store::Outcome::Done);
        QCOMPARE(p.version, 2);
        QCOMPARE(p.title, kTitle + QStringLiteral(" (neu)"));
        QVERIFY(p.codesRequired);
        // Still one quiz in the store: the new version replaced it under the same id and was not
        // added beside it.
        const QList<Store::Published> all = s.store->publishedQuizzes(0, &error);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().codesOpen, 5);
        QVERIFY(!readText(Paths::userFile(QStringLiteral("pruvex.ini"))).contains(QString::fromLatin1(kPassword)));
        // Everything else was checked; only the reading of the QR code was not.
        if (zbarimg.isEmpty())
            QSKIP("zbarimg (Debian zbar-tools) is missing: the QR code was not read back");
    }

    // Each failure: its German message, nothing published, the project as it was.
    void failures_data()
    {
        // fault picks the setup inside failures(); expected is a part that the shown message must
        // contain.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unreachable port") << "unreachable" << "ist nicht erreichbar";
        QTest::newRow("wrong password") << "password" << "Benutzername oder Passwort ist falsch. Bitte prüfen Sie Benutzername und Passwort";
        QTest::newRow("lockout") << "lockout" << "Zu viele fehlgeschlagene Anmeldungen. Bitte warten Sie 15 Minuten";
        QTest::newRow("refused file") << "refused" << "Der Server nimmt das Quiz nicht an: Das Quiz hat 6 Fragen; dieser Server wertet höchstens 2 aus.";
        QTest::newRow("too large") << "large" << "Der Server nimmt das Quiz nicht an: Die Projektdatei ist größer als die erlaubten 1 KB.";
        QTest::newRow("tls to a plain server") << "tls" << "Die verschlüsselte Verbindung (TLS) zu 127.0.0.1:";
        QTest::newRow("no answer in time") << "timeout" << "hat nicht innerhalb von 1 Sekunden geantwortet";
        QTest::newRow("not a quiz server") << "notserver" << "antwortet kein Pruvex-Quiz-Server (HTTP 404)";
        QTest::newRow("plain http declined") << "plainhttp" << "unverschlüsselte Verbindung";
    }
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        // Every row runs against a server that takes at most two questions, so the six-question
        // sample breaks that limit in each row. The large row also sets a 1 KB limit and expects
        // the size message, so there the size is what is reported.
        RunningServer s([&](ServerConfig &c) {
            c.maxQuestions = 2;
            if (fault == QLatin1String("large"))
                c.maxQuizKb = 1;
        });
        addUser(s, QStringLiteral("lehrerin"));
        QString server = baseOf(s);
        QString password = QString::fromLatin1(kPassword);
        // Declared outside the branch so the silent listener lives until the end of the test; it
        // accepts connections but never answers.
        QTcpServer silent;
        if (fault == QLatin1String("unreachable"))
            server = QStringLiteral("http://127.0.0.1:%1/quiz/v13/").arg(closedPort());
        if (fault == QLatin1String("password"))
            password = QStringLiteral("falsch-falsch-falsch");
        if (fault == QLatin1String("lockout")) {
            auto c = s.client();
            // Ten failed logins sent straight to the API before the dialog tries, enough to bring
            // on the lockout message.
            for (int i = 0; i < 10; ++i)
                c.Post("/quiz/v13/api/login", R"({"user":"lehrerin","password":"falsch-falsch"})", "application/json");
        }
        // https to the plain server's port, so the TLS handshake cannot succeed.
        if (fault == QLatin1String("tls"))
            server = QStringLiteral("https://127.0.0.1:%1/quiz/v13/").arg(s.port);
        if (fault == QLatin1String("timeout")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            server = QStringLiteral("http://127.0.0.1:%1/quiz/v13/").arg(silent.serverPort());
        }
        // A path on the same server that no quiz server answers, giving HTTP 404.
        if (fault == QLatin1String("notserver"))
            server = QStringLiteral("http://127.0.0.1:%1/anderswo/").arg(s.port);
        if (fault == QLatin1String("plainhttp")) {
            // TEST-NET-1: never reached, as the answer is No.
            server = QStringLiteral("http://192.0.2.1/quiz/v13/");
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        }
        const QByteArray before = ProjectFile::toBytes(m_window->quiz());
        PublishDialog *d = openDialog(server, QStringLiteral("lehrerin"), password);
        // A 1000 ms timeout keeps the timeout row short and matches the "1 Sekunden" in its
        // expected message.
        d->client()->setTimeout(1000);
        QTest::mouseClick(control<QPushButton>(d, "btnPublish"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), 20000);
        const QString status = control<QLabel>(d, "lblPublishStatus")->text();
        // Declining plain http raises one question and no message box, and it shows the expected
        // text in the status line. A second click must neither ask again nor start a call.
        if (fault == QLatin1String("plainhttp")) {
            QCOMPARE(Prompts::asked().size(), 1);
            QCOMPARE(Prompts::asked().first().kind, QStringLiteral("question"));
            QVERIFY(Prompts::asked().first().text.contains(QStringLiteral("unverschlüsselt")));
            QVERIFY2(status.contains(expected), qPrintable(status));
            // The answer holds for the run: not asked again.
            QTest::mouseClick(control<QPushButton>(d, "btnPublish"), Qt::LeftButton);
            QCOMPARE(Prompts::asked().size(), 1);
            QVERIFY(!d->isBusy());
        } else {
            const QStringList shown = messages();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(expected), qPrintable(shown.first()));
            // The status line repeats the message box word for word.
            QCOMPARE(status, shown.first());
        }
        QVERIFY(!control<QGroupBox>(d, "grpPublished")->isVisible());
        QVERIFY(control<QPushButton>(d, "btnPublish")->isEnabled());
        QString error;
        // Whatever failed, the server holds no quiz, the project is unchanged and the password is
        // not stored.
        QCOMPARE(s.store->publishedQuizzes(0, &error).size(), 0);
        QCOMPARE(ProjectFile::toBytes(m_window->quiz()), before);
        QVERIFY(m_window->undoStack()->isClean());
        QVERIFY(!readText(Paths::userFile(QStringLiteral("pruvex.ini"))).contains(password));
    }

    // A server that accepts and never answers: the window stays usable,
    // the controls wait, and "Abbrechen" ends the call.
    void cancelDuringRequest()
    {
        // Accepts connections but never replies, so the call can end only by cancelling.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        PublishDialog *d = openDialog(QStringLiteral("http://127.0.0.1:%1/quiz/v13/").arg(silent.serverPort()));
        QTest::mouseClick(control<QPushButton>(d, "btnPublish"), Qt::LeftButton);
        QVERIFY(d->isBusy());
        // Waits until the request has actually reached the listener; the pause after it shows the
        // dialog stays busy and locked.
        QTRY_VERIFY(silent.hasPendingConnections());
        QTest::qWait(200);
        QVERIFY(d->isBusy());
        QVERIFY(!control<QPushButton>(d, "btnPublish")->isEnabled());
        QVERIFY(!control<QComboBox>(d, "cboPublishServer")->isEnabled());
        QVERIFY(!control<QLineEdit>(d, "edtPublishPassword")->isEnabled());
        QVERIFY(control<QProgressBar>(d, "prgPublish")->isVisible());
        QVERIFY(control<QLabel>(d, "lblPublishStatus")->text().contains(QStringLiteral("Anmelden")));
        auto *abort = control<QPushButton>(d, "btnPublishAbort");
        QVERIFY(abort->isEnabled());
        QTest::mouseClick(abort, Qt::LeftButton);
        QTRY_VERIFY(!d->isBusy());
        QVERIFY(!abort->isEnabled());
        QVERIFY(control<QPushButton>(d, "btnPublish")->isEnabled());
        QVERIFY(control<QLineEdit>(d, "edtPublishPassword")->isEnabled());
        QVERIFY(!control<QProgressBar>(d, "prgPublish")->isVisible());
        // Cancelling sets the status line but raises no message box.
        QCOMPARE(control<QLabel>(d, "lblPublishStatus")->text(), QStringLiteral("Abgebrochen."));
        QVERIFY(messages().isEmpty());
    }

    // The QR unit: the quiet zone and the module grid.
    void qrCode()
    {
        // At least 21 modules per side, the size of the smallest QR code version.
        const QrCode::Matrix m = QrCode::encode(QStringLiteral("https://quiz.example.org/quiz/v13/q/abc"));
        QVERIFY(m.size >= 21);
        int moduleSize = 0;
        const QImage image = QrCode::image(m, 500, &moduleSize);
        // Four light modules of quiet zone on each side: 21 modules drawn at 20 px each give (21 +
        // 8) × 20 = 580 px.
        QCOMPARE(image.width(), (m.size + 8) * moduleSize);
        QVERIFY(image.width() >= 500);
        // The finder pattern's corner is dark, the quiet zone light.
        QCOMPARE(image.pixelColor(4 * moduleSize, 4 * moduleSize), QColor(Qt::black));
        QCOMPARE(image.pixelColor(4 * moduleSize - 1, 4 * moduleSize - 1), QColor(Qt::white));
        // The SVG measures in modules, and its viewBox includes the same four-module quiet zone on
        // each side.
        QVERIFY(QrCode::svg(m).contains(QStringLiteral("viewBox=\"0 0 %1 %1\"").arg(m.size + 8)));
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before QApplication
    // is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPublishDialog test;
    // Records this source file's folder so that QFINDTESTDATA can resolve test data paths.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_publishdialog.moc"
