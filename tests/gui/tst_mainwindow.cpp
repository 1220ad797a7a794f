/*
 * Tests the main window end to end: start-up with and without a project file, the binding of
 * setting controls to the Quiz, visibility and colour rules, the save, load and new flows, HTML
 * export and copy, the preview tabs, the address manager and the icon resources. For each test,
 * init opens a fresh window through MainWindowFixture and cleanup closes it, checking the problems
 * the fixture reports. Prompts runs in test mode. Answers must be queued with setNextAnswer in the
 * order the code asks its questions, and every question is recorded with its kind, title, text and
 * proposed file name. Tests that build their own MainWindow answer No to the save question before
 * closing it.
 */
#include "../testfiles.h"
#include "mainwindowfixture.h"
#include "modaltest.h"
#include "../testkeys.h"
#include "artwork.h"
#include "colorbutton.h"
#include "linebreaks.h"
#include "links.h"
#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "singlechoicequestion.h"
#include "pagegenerator.h"
#include "mainwindow.h"
#include "numberedit.h"
#include "paths.h"
#include "projectfile.h"
#include "prompts.h"
#include "quiz.h"
#include "settings.h"
#include "formmailerlinkdialog.h"
#include "formmailermanager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Expected prompt texts, shared by the tests that check for a rejected file and for the question
// asked before discarding changes.
const QString kNotAProject = QStringLiteral("Die Datei scheint keine Pruvex Datei zu sein.");
const QString kSaveQuestion = QStringLiteral("Soll die aktuelle Datei gespeichert werden?");

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_userDir;
    QTemporaryDir m_work;
    // Replaced by init before every test; saveQuestionBranches also replaces it after a successful
    // close so that cleanup always has a window.
    std::unique_ptr<MainWindow> m_window;

    MainWindow &window() { return *m_window; }
    // Finds a child control by object name; qFatal stops the whole test run when the name is
    // missing, rather than failing just one check.
    template <typename T> T *control(const char *name)
    {
        T *c = m_window->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Every path a test writes goes into the temporary work folder, which is removed with the test
    // object.
    QString work(const QString &name) const { return m_work.filePath(name); }

    // A project file with a few settings changed and one question of each kind.
    QString makeProject(const QString &name)
    {
        // The values are chosen to exercise conversions on load. The memo holds CRLF, the size
        // field holds the non-number "abc", and the button colour is in lower case, which
        // startWithFile expects back as "FF8040".
        Quiz q;
        q.setText(SettingKey::edtFormTitel, QStringLiteral("Erdkunde"));
        q.setText(SettingKey::memoEinleitung, QStringLiteral("Zeile 1\r\nZeile 2"));
        q.setText(SettingKey::edtSizeHeader, QStringLiteral("abc"));
        q.setText(SettingKey::cboFontHeader, QStringLiteral("Georgia,Serif"));
        q.setFlag(SettingKey::chkShowAdress, true);
        q.setFlag(SettingKey::cboStandardButton, false);
        q.setFlag(SettingKey::rdBegin, true);
        q.setText(SettingKey::edtHintergrundButton, QStringLiteral("ff8040"));
        auto simple = std::make_unique<FreeTextQuestion>();
        simple->caption = QStringLiteral("Hauptstadt von Frankreich?");
        simple->answers << QStringLiteral("Paris");
        q.questions().append(std::move(simple));
        auto multi = std::make_unique<MultipleChoiceQuestion>();
        multi->caption = QStringLiteral("Flüsse in Deutschland?");
        multi->options.push_back({QStringLiteral("Rhein"), true});
        q.questions().append(std::move(multi));
        auto single = std::make_unique<SingleChoiceQuestion>();
        single->caption = QStringLiteral("Höchster Berg?");
        single->options.push_back({QStringLiteral("Zugspitze"), true});
        q.questions().append(std::move(single));
        const QString path = work(name);
        QString error;
        // The fixture is written straight through saveProjectFile, with no window and no prompts,
        // so it can be called between queued answers.
        if (!saveProjectFile(q, path, &error))
            qFatal("cannot write fixture: %s", qPrintable(error));
        return path;
    }

    QList<Prompts::Asked> asked() { return Prompts::asked(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }

    // Each test starts from a new window, so settings and prompt history carry over from no
    // earlier test.
    void init() { m_window = MainWindowFixture::open(); }

    void cleanup()
    {
        // The fixture closes the window and returns a list of problems; the macro fails the test
        // when that list is not empty.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    void startWithoutFile()
    {
        // With no file the window starts untitled, unsaved, on page ts2 and with the default quiz
        // settings.
        QCOMPARE(window().windowTitle(), QStringLiteral("Pruvex 1.4"));
        QCOMPARE(window().statusText(), QStringLiteral("unbenannt.pvx"));
        QVERIFY(!window().isSaved());
        QVERIFY(window().savePath().isEmpty());
        QCOMPARE(control<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("ts2"));
        QCOMPARE(control<QLineEdit>("edtFormTitel")->text(), QStringLiteral("Online Quiz"));
        QVERIFY(control<QRadioButton>("rdEnd")->isChecked());
        QCOMPARE(control<QTableWidget>("itemList")->rowCount(), 0);
        // The per-user address list was seeded and fills the drop-down.
        QVERIFY(QFile::exists(m_userDir.filePath(QStringLiteral("formmailers.xml"))));
        auto *mailer = control<QComboBox>("cboFormMailer");
        QCOMPARE(mailer->count(), 1);
        QCOMPARE(mailer->currentText(), QStringLiteral("http://localhost:8080/quiz/v13/quiz.php"));
    }

    void startWithFile()
    {
        const QString path = makeProject(QStringLiteral("start.pvx"));
        MainWindow w;
        w.startUp(path, false);
        QVERIFY(w.isSaved());
        QCOMPARE(w.savePath(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(w.statusText(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(w.findChild<QTableWidget *>(QStringLiteral("itemList"))->rowCount(), 3);
        // The loaded settings are in their controls.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtFormTitel"))->text(), QStringLiteral("Erdkunde"));
        // The quiz stores CRLF, but the plain-text widget shows LF, so two CRLF lines appear as
        // "Zeile 1\nZeile 2".
        QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("memoEinleitung"))->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
        // The non-numeric size "abc" comes through loading unchanged; no clamping happens until
        // the field is edited.
        QCOMPARE(w.findChild<NumberEdit *>(QStringLiteral("edtSizeHeader"))->text(), QStringLiteral("abc"));
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cboFontHeader"))->currentText(), QStringLiteral("Georgia,Serif"));
        QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("rdBegin"))->isChecked());
        QVERIFY(!w.findChild<QRadioButton *>(QStringLiteral("rdEnd"))->isChecked());
        // The lower-case colour "ff8040" from the file is shown in upper case, and the colour
        // button shows the same colour.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtHintergrundButton"))->text(), QStringLiteral("FF8040"));
        QCOMPARE(w.findChild<ColorButton *>(QStringLiteral("cboColorHGButton"))->color(), QColor(0xFF, 0x80, 0x40));
        // Save writes to that path without asking.
        Prompts::clearAsked();
        // The file already has a path, so saving writes without opening a dialog and without any
        // prompt.
        QVERIFY(w.saveFile());
        QVERIFY(asked().isEmpty());
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        QVERIFY(w.close());
    }

    void startWithBrokenFile()
    {
        const QString path = work(QStringLiteral("broken.pvx"));
        // The file names the program but stops inside FileContent. Loading it reports that it is
        // not a project and leaves the window untitled.
        QVERIFY(TestFiles::writeFile(path, "<xml><FileInfo><Prog>Pruvex</Prog></FileInfo><FileContent>"));
        MainWindow w;
        Prompts::clearAsked();
        w.startUp(path, false);
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().text, kNotAProject);
        QVERIFY(!w.isSaved());
        QCOMPARE(w.statusText(), QStringLiteral("unbenannt.pvx"));
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        QVERIFY(w.close());
    }

    // A per-user address list nested deeper than any stack: the window
    // starts with an empty list instead of crashing.
    void startWithHostileAddressList()
    {
        const QString list = m_userDir.filePath(QStringLiteral("formmailers.xml"));
        QVERIFY(QFile::exists(list)); // seeded by init()
        const QByteArray old = TestFiles::readFile(list);
        // 300000 nested formmail elements; the test expects the window to start with an empty
        // drop-down.
        QVERIFY(TestFiles::writeFile(list, "<xml><formmailers>" + QByteArray("<formmail>").repeated(300000) +
                                               QByteArray("</formmail>").repeated(300000) + "</formmailers></xml>"));
        MainWindow w;
        w.startUp(QString(), false);
        const int entries = w.findChild<QComboBox *>(QStringLiteral("cboFormMailer"))->count();
        // The seeded list is written back before the comparison, because a failing QCOMPARE
        // returns at once and would leave the nested file for the tests that follow.
        QVERIFY(TestFiles::writeFile(list, old));
        QCOMPARE(entries, 0);
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        QVERIFY(w.close());
    }

    void editsReachTheQuiz()
    {
        auto *title = control<QLineEdit>("edtFormTitel");
        title->setFocus();
        title->selectAll();
        // The quiz already holds the typed title without the focus leaving the edit, so the text
        // is taken over as it is typed.
        QTest::keyClicks(title, QStringLiteral("Mein Quiz"));
        QCOMPARE(window().quiz().text(SettingKey::edtFormTitel), QStringLiteral("Mein Quiz"));

        auto *memo = control<QPlainTextEdit>("memoTextEnde");
        memo->setPlainText(QStringLiteral("a\nb"));
        // Typing LF in the memo stores CRLF in the quiz: "a\nb" becomes "a\r\nb".
        QCOMPARE(window().quiz().text(SettingKey::memoTextEnde), QStringLiteral("a\r\nb"));

        auto *font = control<QComboBox>("cboFontForm");
        font->setEditText(QStringLiteral("Georgia,Serif"));
        QCOMPARE(window().quiz().text(SettingKey::cboFontForm), QStringLiteral("Georgia,Serif"));

        // The two position radio buttons work as a pair: clicking rdBegin sets its flag and clears
        // rdEnd's flag in the quiz as well.
        control<QCheckBox>("chkCaptcha")->click();
        QVERIFY(window().quiz().flag(SettingKey::chkCaptcha));
        control<QRadioButton>("rdBegin")->click();
        QVERIFY(window().quiz().flag(SettingKey::rdBegin));
        QVERIFY(!window().quiz().flag(SettingKey::rdEnd));
        QVERIFY(!control<QRadioButton>("rdEnd")->isChecked());

        // The quiz may hold both positions off; the radio buttons follow.
        window().quiz().setFlag(SettingKey::rdBegin, false);
        QVERIFY(!control<QRadioButton>("rdBegin")->isChecked());
        QVERIFY(!control<QRadioButton>("rdEnd")->isChecked());
    }

    void visibilityRules_data()
    {
        // Each row names a check box, the controls it governs and whether they show when it is
        // checked. The two design rows are inverted: their panels show when the standard check is
        // off.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<bool>("visibleWhenChecked");
        QTest::newRow("address group") << "chkShowAdress" << QStringList{"gbAdressFields"} << true;
        QTest::newRow("name panel") << "chkName" << QStringList{"pnlName"} << true;
        QTest::newRow("email panel") << "chkEmail" << QStringList{"pnlEmail"} << true;
        QTest::newRow("evaluation") << "chkShowAuswertung" << QStringList{"chkShowUserAnswers", "chkShowUserCorrectAnswers"} << true;
        QTest::newRow("print") << "chkPrintButton" << QStringList{"edtPrint"} << true;
        QTest::newRow("button design") << "cboStandardButton" << QStringList{"pButtonDesign"} << false;
        QTest::newRow("field design") << "cboStandardFeld" << QStringList{"pCSSFormularfeld"} << false;
    }

    void visibilityRules()
    {
        QFETCH(QString, check);
        QFETCH(QStringList, controls);
        QFETCH(bool, visibleWhenChecked);
        // Show every page so that isVisibleTo speaks of the rule alone.
        auto *box = window().findChild<QCheckBox *>(check);
        QVERIFY(box);
        // Going on, off and on again tests both directions of the rule and the return to the first
        // state.
        for (bool on : {true, false, true}) {
            if (box->isChecked() != on)
                box->click(); // the user's click
            for (const QString &name : controls) {
                QWidget *w = window().findChild<QWidget *>(name);
                QVERIFY(w);
                // isHidden reads the widget's own hidden flag, so the result does not depend on
                // which tab page is showing.
                QCOMPARE(!w->isHidden(), on == visibleWhenChecked);
            }
        }
        // A load sets the flag the same way, and hidden values are kept.
        window().quiz().setFlag(settingKey(check), !visibleWhenChecked);
        for (const QString &name : controls)
            QVERIFY(window().findChild<QWidget *>(name)->isHidden());
    }

    void numberFieldClamps()
    {
        // Page index 2 is the Design page that holds the number field.
        tabs()->setCurrentIndex(2); // Design
        auto *size = control<NumberEdit>("edtSizeHeader");
        size->setFocus();
        QApplication::processEvents();
        size->selectAll();
        // The number field rejects the letter, so "7x0" becomes "70". When the focus leaves, 70 is
        // clamped to 50, and the quiz gets 50 too.
        QTest::keyClicks(size, QStringLiteral("7x0"));
        QCOMPARE(size->text(), QStringLiteral("70")); // letters are not taken
        control<QLineEdit>("edtFormTitel")->setFocus();
        QApplication::processEvents();
        QCOMPARE(size->text(), QStringLiteral("50"));
        QCOMPARE(window().quiz().text(SettingKey::edtSizeHeader), QStringLiteral("50"));
        // Stepping stays within the same range: 50+3 stays 50, and 50-60=-10 is raised to 0.
        size->stepBy(3);
        QCOMPARE(size->text(), QStringLiteral("50"));
        size->stepBy(-60);
        QCOMPARE(size->text(), QStringLiteral("0"));
        // Without a range any number stays.
        auto *fieldSize = control<NumberEdit>("edtSizeFormField");
        fieldSize->setText(QStringLiteral("200"));
        fieldSize->stepBy(1);
        // This field has no range, so 200 stepped by 1 is stored as 201.
        QCOMPARE(window().quiz().text(SettingKey::edtSizeFormField), QStringLiteral("201"));
    }

    void colorCascade_data()
    {
        // Each row types into a colour edit and checks the paired colour button and the edit text
        // after the focus leaves.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QColor>("buttonBefore");
        QTest::addColumn<QColor>("buttonAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("other colour") << "edtHGColor"
                                      << "cboBGColor"
                                      << "ff0000" << QColor(0xC0, 0xC0, 0xC0) << QColor(0xFF, 0, 0) << "FF0000";
        QTest::newRow("same colour other case") << "edtHGColor"
                                                << "cboBGColor"
                                                << "c0c0c0" << QColor(0xC0, 0xC0, 0xC0) << QColor(0xC0, 0xC0, 0xC0) << "c0c0c0";
        QTest::newRow("rejected, button not black") << "edtTextColor"
                                                    << "cboTextColor"
                                                    << "xyz" << QColor(0, 0, 0x80) << QColor(0, 0, 0) << "000000";
        QTest::newRow("rejected, button black") << "edtHeaderColor"
                                                << "cboHeadingColor"
                                                << "xyz" << QColor(0, 0, 0) << QColor(0, 0, 0) << "xyz";
    }

    void colorCascade()
    {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QColor, buttonBefore);
        QFETCH(QColor, buttonAfter);
        QFETCH(QString, textAfter);
        tabs()->setCurrentIndex(2);
        auto *e = window().findChild<QLineEdit *>(edit);
        auto *b = window().findChild<ColorButton *>(button);
        QCOMPARE(b->color(), buttonBefore);
        e->setFocus();
        QApplication::processEvents();
        e->selectAll();
        QTest::keyClicks(e, typed);
        QCOMPARE(b->color(), buttonBefore); // nothing happens while typing
        // Tab moves the focus out of the edit; the takeover happens only then, as the earlier
        // comparison during typing shows.
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
        QCOMPARE(b->color(), buttonAfter);
        QCOMPARE(e->text(), textAfter);
        // The quiz stores the final text of the edit, not the text as first typed.
        QCOMPARE(window().quiz().text(settingKey(edit)), textAfter);
    }

    void cssColorsFollowOnlyPicksAndLoads()
    {
        // Page index 3 holds the CSS button colour. The click toggles the standard-button check
        // box, which by visibilityRules governs whether the design panel is shown.
        tabs()->setCurrentIndex(3);
        control<QCheckBox>("cboStandardButton")->click();
        auto *e = control<QLineEdit>("edtFarbeButton");
        auto *b = control<ColorButton>("cboButtonColor");
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("00ff00"));
        // Unlike the Design colours, typed text reaches the quiz, but the colour button stays
        // black after the focus leaves.
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(b->color(), QColor(0, 0, 0));
        QCOMPARE(window().quiz().text(SettingKey::edtFarbeButton), QStringLiteral("00ff00"));
        // A pick overwrites the typed text with upper-case digits.
        b->setColor(QColor(0x12, 0xab, 0xEF));
        QCOMPARE(e->text(), QStringLiteral("12ABEF"));
    }

    void designColorNotTakenWhileEditing()
    {
        // Typing a colour and exporting from the menu without leaving the
        // edit: the style block keeps the old colour, the placeholder and
        // the project file take the new text.
        tabs()->setCurrentIndex(2);
        auto *e = control<QLineEdit>("edtTabColor");
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("00FF00"));
        // The export runs while the focus is still in the edit, so the page's style block keeps
        // the white table colour.
        QVERIFY(window().generateHtml());
        const QString page = window().pageText();
        QVERIFY(page.contains(QStringLiteral(".tableback { background-color:#FFFFFF}")));
        QCOMPARE(window().quiz().text(SettingKey::edtTabColor), QStringLiteral("00FF00"));
    }

    void switchingTabsTakesTheDesignColorOver()
    {
        // The focus leaves the edit before the page is built.
        tabs()->setCurrentIndex(2);
        auto *e = control<QLineEdit>("edtTabColor");
        e->setFocus();
        QApplication::processEvents();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("00ff00"));
        // Switching to page 5 moves the focus out of the edit first. The new colour therefore
        // reaches the page, and the edit is rewritten as "00FF00".
        tabs()->setCurrentIndex(5);
        QVERIFY(window().pageText().contains(QStringLiteral(".tableback { background-color:#00FF00}")));
        QCOMPARE(e->text(), QStringLiteral("00FF00"));
    }

    // The Design colour is taken over when its edit loses the focus, except
    // when a popup (a menu opened over it) or another window takes it.
    void designColorFocusReasons_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("tab key") << int(Qt::TabFocusReason) << true;
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true;
        QTest::newRow("menu popup") << int(Qt::PopupFocusReason) << false;
        QTest::newRow("other window") << int(Qt::ActiveWindowFocusReason) << false;
    }

    void designColorFocusReasons()
    {
        QFETCH(int, reason);
        QFETCH(bool, takenOver);
        tabs()->setCurrentIndex(2);
        auto *e = control<QLineEdit>("edtTabColor");
        // Edit and quiz both hold lower case, so a takeover is seen as the quiz text turning into
        // "00FF00".
        e->setText(QStringLiteral("00ff00"));
        window().quiz().setText(SettingKey::edtTabColor, QStringLiteral("00ff00"));
        // A synthetic FocusOut carrying the row's reason is sent straight to the edit, so no real
        // focus change or popup is needed.
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
        QApplication::sendEvent(e, &out);
        QCOMPARE(control<ColorButton>("cboTabColor")->color() == QColor(0, 0xFF, 0), takenOver);
        QCOMPARE(window().quiz().text(SettingKey::edtTabColor), takenOver ? QStringLiteral("00FF00") : QStringLiteral("00ff00"));
    }

    // A write that fails: Save with its dialog leaves the file state as it
    // was; Save as already shows the chosen path. Both report the error.
    void failedSaveFileState_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("save with its dialog") << false;
        QTest::newRow("save as") << true;
    }

    void failedSaveFileState()
    {
        QFETCH(bool, saveAs);
        // The subfolder does not exist, so writing to this path fails after the dialog has
        // returned it.
        const QString path = work(QStringLiteral("fehlt/quiz.pvx"));
        // One queued path answers the save dialog; the error message that follows needs no answer.
        Prompts::setNextAnswer(path);
        QVERIFY(!(saveAs ? window().saveFileAs() : window().saveFile()));
        // Two prompts are expected, in order: the save dialog, then an error message titled
        // "Fehler".
        QCOMPARE(asked().size(), 2);
        QCOMPARE(asked().at(0).kind, QStringLiteral("save"));
        QCOMPARE(asked().at(1).kind, QStringLiteral("message"));
        QCOMPARE(asked().at(1).title, QStringLiteral("Fehler"));
        QVERIFY(!QFile::exists(path));
        // After a failed Save as, the window counts as saved and shows the chosen path; after a
        // failed Save, it stays untitled and unsaved.
        QCOMPARE(window().isSaved(), saveAs);
        QCOMPARE(window().savePath(), saveAs ? path : QString());
        QCOMPARE(window().statusText(), saveAs ? path : QStringLiteral("unbenannt.pvx"));
    }

    void htmlTabShowsTheGeneratedPage()
    {
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Tab-Test"));
        auto *memo = control<QPlainTextEdit>("memoHtml");
        memo->setPlainText(QStringLiteral("von Hand"));
        control<QTabWidget>("PageControl1")->setCurrentIndex(5);
        // A generator with a form id source that always returns 0 builds the reference page for
        // the comparison.
        PageGenerator g(window().quiz());
        QString page;
        g.setFormIdSource([] { return 0; });
        QVERIFY(g.generate(&page));
        const auto stripId = [](QString s) {
            // Form ids are removed from both pages: "?id=" with digits, and value attributes of 1
            // to 7 digits. The window's page and the reference then compare equal whatever id each
            // one drew.
            return s.replace(QRegularExpression(QStringLiteral("\\?id=\\d+|value=\"\\d{1,7}\"")), QString());
        };
        // The window's page text uses CRLF, so the reference is converted with toCrLf before the
        // comparison.
        QCOMPARE(stripId(window().pageText()), stripId(LineBreaks::toCrLf(page)));
        // The tab shows that page (a plain-text widget holds LF).
        QCOMPARE(memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), window().pageText());
        QVERIFY(window().pageText().contains(QStringLiteral("Tab-Test")));
        // Ctrl+A (also with Shift) selects the whole text.
        memo->setFocus();
        // Ctrl+Shift+A is sent to check that the select-all shortcut also works with Shift held.
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(memo->textCursor().selectedText().size(), memo->toPlainText().size());
    }

    void exportInBothEncodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("umlaut");
        // The expected bytes of the title's umlaut: two bytes in UTF-8 and one byte in ISO-8859-1.
        // The encoding name is also matched in capitals.
        QTest::newRow("utf-8") << "utf-8" << QByteArray("\xC3\xA4");
        QTest::newRow("UTF-8 in capitals") << "UTF-8" << QByteArray("\xC3\xA4");
        QTest::newRow("iso-8859-1") << "iso-8859-1" << QByteArray("\xE4");
    }

    void exportInBothEncodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, umlaut);
        window().quiz().setText(SettingKey::encoding, encoding);
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Quiz \u00e4"));
        const QString path = work(QStringLiteral("export.htm"));
        Prompts::setNextAnswer(path);
        window().exportHtml();
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().kind, QStringLiteral("save"));
        QCOMPARE(asked().first().proposed, QStringLiteral("quiz.htm"));
        QCOMPARE(asked().first().text, QStringLiteral("HTML Datei (*.htm)"));
        const QByteArray bytes = TestFiles::readFile(path);
        QVERIFY(bytes.contains(QByteArray("Quiz ") + umlaut));
        // Each LF must come right after a CR, and no CR may be doubled, so the export writes CRLF
        // exactly once per line.
        QVERIFY(!bytes.contains("\r\r"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        // The dialog proposes the last name next time; cancel writes nothing.
        QFile::remove(path);
        Prompts::clearAsked();
        // An empty string answers the dialog as cancelled; the dialog now proposes the full path
        // of the previous export.
        Prompts::setNextAnswer(QString());
        window().exportHtml();
        QCOMPARE(asked().first().proposed, path);
        QVERIFY(!QFile::exists(path));
    }

    void exportReportsMissingTemplateBeforeItsDialog()
    {
        // A program folder without the template.
        QTemporaryDir empty;
        // An empty program folder has no template.htm. The export reports that before its save
        // dialog, so the only prompt is the message.
        Paths::setProgramDir(empty.path());
        window().exportHtml();
        // The previews report nothing, however often they refresh.
        window().showPreviewTab();
        window().previewWindow()->tick();
        // The program folder is reset before the checks, because a failing check returns at once
        // and would leave the later tests without a template.
        Paths::setProgramDir(QString());
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().kind, QStringLiteral("message"));
        QVERIFY(asked().first().text.contains(QStringLiteral("template.htm")));
    }

    void copyToClipboard()
    {
        window().copyHtml();
        const QString text = QApplication::clipboard()->text();
        QVERIFY(text.contains(QStringLiteral("<form")));
        // The regular expression finds any LF without a CR before it; none may occur in the copied
        // text.
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().title, QStringLiteral("Quelltext kopiert"));
        QCOMPARE(asked().first().text, QStringLiteral("Quelltext wurde in die Zwischenablage kopiert."));
    }

    void saveSaveAsLoadNew()
    {
        // Save on an untitled quiz asks; the dialog proposes quiz.pvx first.
        const QString first = work(QStringLiteral("erste.pvx"));
        // The first Save on an untitled quiz opens the dialog, which proposes quiz.pvx; the queued
        // path answers it.
        Prompts::setNextAnswer(first);
        QVERIFY(window().saveFile());
        QCOMPARE(asked().first().proposed, QStringLiteral("quiz.pvx"));
        QCOMPARE(asked().first().text, QStringLiteral("Pruvex Datei (*.pvx);;Alle Dateien (*.*)"));
        QVERIFY(window().isSaved());
        QCOMPARE(window().statusText(), first);
        QVERIFY(QFile::exists(first));

        // Save again writes without asking.
        Prompts::clearAsked();
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Zweiter Stand"));
        QVERIFY(window().saveFile());
        QVERIFY(asked().isEmpty());
        QVERIFY(TestFiles::readFile(first).contains("Zweiter Stand"));

        // Save as always asks.
        const QString second = work(QStringLiteral("zweite.pvx"));
        Prompts::setNextAnswer(second);
        QVERIFY(window().saveFileAs());
        QCOMPARE(window().savePath(), second);

        // Load: save question (No), then the file.
        const QString project = makeProject(QStringLiteral("laden.pvx"));
        Prompts::clearAsked();
        // Two answers in the order they are asked: No to the save question, then the project path
        // for the open dialog.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        Prompts::setNextAnswer(project);
        QVERIFY(window().openFile());
        QCOMPARE(asked().at(0).text, kSaveQuestion);
        QCOMPARE(asked().at(0).title, QStringLiteral("Speichern?"));
        QCOMPARE(asked().at(1).kind, QStringLiteral("open"));
        QCOMPARE(window().statusText(), project);
        QCOMPARE(control<QTableWidget>("itemList")->rowCount(), 3);
        // Row 1 is the multiple-choice question; column 1 shows the label text exactly as the
        // window writes it.
        QCOMPARE(control<QTableWidget>("itemList")->item(1, 1)->text(), QStringLiteral("Multible Choice Frage"));

        // The save dialog still proposes its own last name, not the loaded one.
        Prompts::clearAsked();
        // Cancelling Save as shows the name the save dialog proposes: the last saved path, not the
        // file just loaded.
        Prompts::setNextAnswer(QString());
        window().saveFileAs();
        QCOMPARE(asked().first().proposed, second);

        // New: the default project, untitled.
        Prompts::clearAsked();
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        QVERIFY(window().newFile());
        QVERIFY(!window().isSaved());
        // After New, the save path reads "unbenannt.pvx", whereas at start-up it is empty.
        QCOMPARE(window().savePath(), QStringLiteral("unbenannt.pvx"));
        QCOMPARE(window().statusText(), QStringLiteral("unbenannt.pvx"));
        QCOMPARE(control<QLineEdit>("edtFormTitel")->text(), QStringLiteral("Online Quiz"));
        QCOMPARE(window().quiz().questions().count(), 0);
        QCOMPARE(control<QTableWidget>("itemList")->rowCount(), 0);
    }

    void saveQuestionBranches_data()
    {
        QTest::addColumn<QString>("command");
        // The answer to the save question is stored as an int and cast back to Prompts::Answer
        // when the answer is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("dialogAnswer"); // "" = cancel, "-" = no dialog expected
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("new, cancel") << "new" << int(Prompts::Cancel) << "-" << false;
        QTest::newRow("new, no") << "new" << int(Prompts::No) << "-" << true;
        QTest::newRow("new, yes, saved") << "new" << int(Prompts::Yes) << "ja.pvx" << true;
        QTest::newRow("new, yes, dialog cancelled") << "new" << int(Prompts::Yes) << "" << false;
        QTest::newRow("load, cancel") << "load" << int(Prompts::Cancel) << "-" << false;
        QTest::newRow("load, yes, dialog cancelled") << "load" << int(Prompts::Yes) << "" << false;
        QTest::newRow("close, cancel") << "close" << int(Prompts::Cancel) << "-" << false;
        QTest::newRow("close, no") << "close" << int(Prompts::No) << "-" << true;
        QTest::newRow("close, yes, saved") << "close" << int(Prompts::Yes) << "zu.pvx" << true;
        QTest::newRow("close, yes, dialog cancelled") << "close" << int(Prompts::Yes) << "" << false;
        // The folder does not exist, so saving fails, the close is refused and the window stays
        // open.
        QTest::newRow("close, yes, write fails") << "close" << int(Prompts::Yes) << "kein/ordner/zu.pvx" << false;
    }

    void saveQuestionBranches()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(QString, dialogAnswer);
        QFETCH(bool, goesOn);
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Meine Arbeit"));
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::Answer(answer)));
        if (dialogAnswer != QLatin1String("-"))
            Prompts::setNextAnswer(dialogAnswer.isEmpty() ? QString() : work(dialogAnswer));
        // makeProject writes its file without prompting, so it does not use up the answers already
        // queued.
        const QString loadTarget = makeProject(QStringLiteral("ziel.pvx"));
        // The open dialog comes only when the save question lets the command go on.
        if (command == QLatin1String("load") && goesOn)
            Prompts::setNextAnswer(loadTarget);

        bool wentOn = false;
        if (command == QLatin1String("new")) {
            wentOn = window().newFile();
            QCOMPARE(window().quiz().text(SettingKey::edtFormTitel) == QLatin1String("Online Quiz"), goesOn);
        } else if (command == QLatin1String("load")) {
            wentOn = window().openFile();
        } else {
            wentOn = window().close();
            // A close that goes ahead hides the window; a refused close leaves it visible.
            QCOMPARE(window().isVisible(), !goesOn);
        }
        QCOMPARE(wentOn, goesOn);
        QCOMPARE(asked().first().text, kSaveQuestion);
        // When Yes led to a successful save, the chosen file must contain the title set before the
        // command.
        if (answer == Prompts::Yes && !dialogAnswer.isEmpty() && goesOn)
            QVERIFY(TestFiles::readFile(work(dialogAnswer)).contains("Meine Arbeit"));
        // When the command is stopped, the quiz keeps the user's unsaved title.
        if (!goesOn)
            QCOMPARE(window().quiz().text(SettingKey::edtFormTitel), QStringLiteral("Meine Arbeit"));
        if (command == QLatin1String("close") && goesOn) {
            // Reopen a window for cleanup.
            m_window = std::make_unique<MainWindow>();
        }
    }

    void failedLoadKeepsTheCurrentFile()
    {
        const QString first = work(QStringLiteral("aktuell.pvx"));
        Prompts::setNextAnswer(first);
        QVERIFY(window().saveFile());
        const QString broken = work(QStringLiteral("kaputt.pvx"));
        // The broken file names the program but is not closed properly, so loading rejects it as
        // not a project.
        QVERIFY(TestFiles::writeFile(
            broken, "<xml><FileInfo><Prog>Pruvex</Prog></FileInfo><FileContent><edtFormTitel>X</edtFormTitel></FileContent></xml>"));
        Prompts::clearAsked();
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        Prompts::setNextAnswer(broken);
        QVERIFY(!window().openFile());
        QCOMPARE(asked().last().text, kNotAProject);
        // The rejected load leaves the file state as it was: same path, same status text, still
        // saved, and the default title unchanged.
        QCOMPARE(window().savePath(), first);
        QCOMPARE(window().statusText(), first);
        QVERIFY(window().isSaved());
        QCOMPARE(window().quiz().text(SettingKey::edtFormTitel), QStringLiteral("Online Quiz"));

        // A path that does not exist does nothing at all.
        Prompts::clearAsked();
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        // Opening a path that does not exist asks only the save question and the open dialog, with
        // no error message after them.
        Prompts::setNextAnswer(work(QStringLiteral("gibt-es-nicht.pvx")));
        QVERIFY(!window().openFile());
        QCOMPARE(asked().size(), 2);
    }

    void previewTabWritesTheUserFile()
    {
        window().quiz().setText(SettingKey::encoding, QStringLiteral("utf-8"));
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("Vorschau \u00fc"));
        // Page index 6 is the preview page, which writes temp.htm into the user data folder.
        control<QTabWidget>("PageControl1")->setCurrentIndex(6);
        const QString path = m_userDir.filePath(QStringLiteral("temp.htm"));
        // QTRY_VERIFY keeps processing events and retries until the file exists or its timeout
        // runs out.
        QTRY_VERIFY(QFile::exists(path));
        // The ü of the title must appear in the file as its two UTF-8 bytes, matching the encoding
        // set above.
        QVERIFY(TestFiles::readFile(path).contains("Vorschau \xC3\xBC"));
        QCOMPARE(control<QPlainTextEdit>("memoHtml")->toPlainText().contains(QStringLiteral("Vorschau \u00fc")), true);
    }

    // A page over the limit (a title of 10 million characters, which the
    // page holds three times): the HTML tab shows the message at once, the
    // memo keeps its page, and the preview tab shows the message instead of
    // a page.
    void pageTooLargeIsShown()
    {
        // 5<<20 is 5,242,880 repetitions of a two-character string, giving a title of 10,485,760
        // characters.
        window().quiz().setText(SettingKey::edtFormTitel, QStringLiteral("<a").repeated(5 << 20));
        auto *memo = control<QPlainTextEdit>("memoHtml");
        memo->setPlainText(QStringLiteral("vorige Seite"));
        Prompts::clearAsked();
        control<QTabWidget>("PageControl1")->setCurrentIndex(5);
        // Opening the HTML page reports the size limit exactly once and does not overwrite the
        // memo.
        QCOMPARE(asked().size(), 1);
        QVERIFY2(asked().first().text.startsWith(QStringLiteral("Die Seite würde länger als 32 Millionen Zeichen")),
                 qPrintable(asked().first().text));
        QCOMPARE(memo->toPlainText(), QStringLiteral("vorige Seite"));

        control<QTabWidget>("PageControl1")->setCurrentIndex(6);
        const QString path = m_userDir.filePath(QStringLiteral("temp.htm"));
        // On the preview page the message goes into temp.htm as UTF-8 text instead of a page. It
        // raises no second prompt, as the count of one confirms.
        QTRY_VERIFY(TestFiles::readFile(path).contains("Die Seite w\xC3\xBCrde l\xC3\xA4nger"));
        QCOMPARE(asked().size(), 1);
    }

    void addressManagerRefillsTheDropDown()
    {
        // The manager is opened from the menu; a new address saved with Yes
        // shows in the drop-down at once, and the quiz keeps its address.
        window().quiz().setText(SettingKey::cboFormMailer, QStringLiteral("http://eigene.example/quiz.php"));
        // The inner callback is registered before actNew is triggered, because actNew opens the
        // link dialog modally and returns only when it closes.
        ModalTest::whenShown<FormMailerManager>([](FormMailerManager *manager) {
            ModalTest::whenShown<FormMailerLinkDialog>([](FormMailerLinkDialog *d) {
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edtFormmailLink"));
                edit->setText(QStringLiteral("http://neu.example/quiz.php"));
                // Return in the link edit confirms the dialog with the new address.
                QTest::keyClick(edit, Qt::Key_Return);
            });
            manager->findChild<QAction *>(QStringLiteral("actNew"))->trigger();
            // Exiting the manager asks whether to save the list; Yes writes it, and the window's
            // drop-down is refilled.
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            manager->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        });
        window().findChild<QAction *>(QStringLiteral("FormmailerLinksverwalten1"))->trigger();
        auto *combo = control<QComboBox>("cboFormMailer");
        // The drop-down now holds two addresses, the seeded one and the new one, while the current
        // text stays the quiz's own address.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("http://neu.example/quiz.php"));
        QCOMPARE(combo->currentText(), QStringLiteral("http://eigene.example/quiz.php"));
        QCOMPARE(window().quiz().text(SettingKey::cboFormMailer), QStringLiteral("http://eigene.example/quiz.php"));
        QFile::remove(m_userDir.filePath(QStringLiteral("formmailers.xml"))); // the next start seeds it anew
    }

    void linkTestAndHelp()
    {
        window().quiz().setText(SettingKey::cboFormMailer, QStringLiteral("http://example.org/quiz.php?x=1"));
        // The link test opens the address with "?action=checkurl" added as it stands, even after
        // an existing query string, which gives the second '?' expected below.
        control<QToolButton>("btGOCaptcha")->click();
        QCOMPARE(asked().last().kind, QStringLiteral("openUrl"));
        QCOMPARE(asked().last().text, QStringLiteral("http://example.org/quiz.php?x=1?action=checkurl"));
        window().showHelp();
        QVERIFY(asked().last().text.endsWith(QStringLiteral("pruvex-hilfe.html")));
        control<QPushButton>("btHelpFormMail")->click();
        QCOMPARE(asked().last().kind, QStringLiteral("openUrl"));
        // The form mailer help button opens the support link from the Links constants.
        QCOMPARE(asked().last().text, QString::fromLatin1(Links::support));
    }

    // Every compiled-in picture is a valid SVG that draws something; a broken
    // file would leave an empty button.
    void everyPictureDraws_data()
    {
        QTest::addColumn<QString>("file");
        Artwork::appIcon(); // registers the resources
        QTest::newRow("pruvex.svg") << QStringLiteral(":/pruvex.svg");
        const QFileInfoList icons = QDir(QStringLiteral(":/icons")).entryInfoList({QStringLiteral("*.svg")});
        // More than 30 SVG icons are expected in the resource folder; fewer would mean pictures
        // are missing from the build.
        QVERIFY(icons.size() > 30);
        for (const QFileInfo &f : icons)
            QTest::newRow(qPrintable(f.fileName())) << f.filePath();
    }

    void everyPictureDraws()
    {
        QFETCH(QString, file);
        // Each picture is drawn at 48x48 and converted to ARGB32 so that qAlpha reads a real alpha
        // channel.
        const QImage image = QIcon(file).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // More than a twentieth of the pixels must be painted; at 48x48 that is 2304/20=115, so at
        // least 116 pixels need an alpha above 0.
        QVERIFY2(painted > image.width() * image.height() / 20, qPrintable(QString::number(painted)));
    }

private:
    // Page indexes used with this widget: 2 for Design, 3 for the CSS button colour, 5 for the
    // HTML source and 6 for the preview.
    QTabWidget *tabs() { return control<QTabWidget>("PageControl1"); }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
