/*
 * Tests undo and redo in the main window. Each test function gets a fresh window that has loaded a
 * project with three questions. state() takes a snapshot of everything a step may touch, and the
 * tests compare snapshots before a change, after it, after undo and after redo. change() makes one
 * edit, picked by a data row's name. Prompts run from answers queued with setNextAnswer, so every
 * question the window asks must be queued in the order it comes.
 */
#include "../testfiles.h"
#include "colorbutton.h"
#include "freetextquestion.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "modaltest.h"
#include "multiplechoicequestion.h"
#include "numberedit.h"
#include "paths.h"
#include "projectfile.h"
#include "projectpropertiesdialog.h"
#include "prompts.h"
#include "questiondialog.h"
#include "quiz.h"
#include "settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUndoStack>
#include <QtTest>

// Undo and redo in the main window: each kind of change is one step that
// undo takes back completely (quiz, controls, colours, list) and redo brings
// again; typing merges per field; New and Load start a new history.
class TestUndoRedo : public QObject
{
    Q_OBJECT

private:
    // The window's user data path points here, set in initTestCase.
    QTemporaryDir m_userDir;
    // Holds the fixture project files written by the tests, such as abc.pvx and kaputt.pvx.
    QTemporaryDir m_work;
    // init creates the window for each test function, and cleanup closes it again.
    std::unique_ptr<MainWindow> m_window;

    MainWindow &window() { return *m_window; }
    QUndoStack &stack() { return *m_window->undoStack(); }
    template <typename T> T *control(const char *name) { return child<T>(m_window.get(), name); }
    // state() reads columns 0 and 1 of this table, one entry per row.
    QTableWidget *questionList() { return control<QTableWidget>("itemList"); }

    // Everything a step may change: the project file's bytes, the colour
    // values, what every bound control and the question list show.
    QStringList state()
    {
        // Queued events are handled first, so that controls show the effect of the last change
        // before they are read.
        QCoreApplication::processEvents();
        QStringList s;
        // Base64 turns the saved project bytes into one comparable string, so any difference in
        // the stored quiz makes the snapshots unequal.
        s << QString::fromUtf8(ProjectFile::toBytes(window().quiz()).toBase64());
        // Each colour pair adds the quiz's stored value and the button's shown colour together, so
        // a step that restores only one of the two fails the comparison.
        for (const ColorPair &p : Colors::pairs())
            s << QString::number(window().quiz().color(QLatin1String(p.button))) +
                     control<ColorButton>(p.button)->color().name();
        for (const SettingDef &def : Settings::all()) {
            if (def.store != SettingStore::Window)
                continue;
            // Controls are found by the setting's key as object name. A widget of none of the
            // listed types, or none at all, adds no entry, because qobject_cast yields null.
            QWidget *w = window().findChild<QWidget *>(QLatin1String(def.key));
            if (auto *e = qobject_cast<QLineEdit *>(w))
                s << e->text();
            else if (auto *n = qobject_cast<NumberEdit *>(w))
                s << n->text();
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                s << m->toPlainText();
            else if (auto *c = qobject_cast<QComboBox *>(w))
                s << c->currentText();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                s << QString::number(b->isChecked());
        }
        // Each row becomes "column0|column1", so captions and the second column are checked in
        // order.
        for (int i = 0; i < questionList()->rowCount(); ++i)
            s << questionList()->item(i, 0)->text() + QLatin1Char('|') + questionList()->item(i, 1)->text();
        return s;
    }

    // A project with three free-text questions A, B, C.
    QString project()
    {
        // Builds questions A, B and C, each with a single answer "Antwort A", "Antwort B" or
        // "Antwort C".
        Quiz q;
        for (const char *caption : {"A", "B", "C"}) {
            auto f = std::make_unique<FreeTextQuestion>();
            f->caption = QLatin1String(caption);
            f->answers << QStringLiteral("Antwort ") + QLatin1String(caption);
            q.questions().append(std::move(f));
        }
        const QString path = m_work.filePath(QStringLiteral("abc.pvx"));
        // Without the fixture no test can run, so the whole run stops here.
        if (!saveProjectFile(q, path))
            qFatal("cannot write the fixture");
        return path;
    }

    void loadProject()
    {
        // Two answers are queued: No to the save question, which comes first, then the path for
        // the file choice.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        Prompts::setNextAnswer(project());
        QVERIFY(window().openFile());
        // The record of asked prompts is cleared, so later checks see only the questions asked
        // during the test itself.
        Prompts::clearAsked();
    }

    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        QCoreApplication::processEvents();
        // Each character is sent on its own, with events handled in between, as a person typing
        // would produce.
        for (const QChar c : text) {
            QTest::keyClicks(w, QString(c));
            QCoreApplication::processEvents(); // each keystroke is an event of its own
        }
    }

    // Performs one change of the kind named.
    void change(const QString &kind)
    {
        if (kind == QLatin1String("typed text")) {
            auto *e = control<QLineEdit>("edtFormTitel");
            typeInto(e, QStringLiteral(" Erdkunde"));
        } else if (kind == QLatin1String("typed lines")) {
            typeInto(control<QPlainTextEdit>("memoEinleitung"), QStringLiteral("Hallo\rWelt"));
        } else if (kind == QLatin1String("check box")) {
            control<QCheckBox>("chkCaptcha")->click();
        } else if (kind == QLatin1String("radio button")) {
            control<QRadioButton>("rdBegin")->click(); // turns rdEnd off as well
        } else if (kind == QLatin1String("number arrows")) {
            // Two arrow presses with events between them. eachChangeIsOneStep still expects a
            // single step, so both presses must merge.
            auto *n = control<NumberEdit>("edtSizeHeader");
            n->setFocus();
            QTest::keyClick(n, Qt::Key_Up);
            QCoreApplication::processEvents();
            QTest::keyClick(n, Qt::Key_Up);
        } else if (kind == QLatin1String("combo box")) {
            auto *c = control<QComboBox>("cboFontForm");
            // The index flips between 0 and 1, so the shown text changes whatever the starting
            // index is.
            c->setCurrentIndex(c->currentIndex() == 0 ? 1 : 0);
        } else if (kind == QLatin1String("colour picked")) {
            control<ColorButton>("cboButtonColor")->setColor(QColor(0x12, 0x34, 0x56));
        } else if (kind == QLatin1String("colour typed and taken over")) {
            auto *e = control<QLineEdit>("edtTabColor");
            control<QTabWidget>("PageControl1")->setCurrentIndex(2);
            // Select all makes the six digits replace the old value. The Tab key then leaves the
            // field, which is when the value is taken over.
            e->selectAll();
            typeInto(e, QStringLiteral("00ff00"));
            QTest::keyClick(e, Qt::Key_Tab);
        } else if (kind == QLatin1String("project properties")) {
            // The handler must be in place before the action opens the dialog. It fills in the
            // fields and accepts.
            ModalTest::whenShown<ProjectPropertiesDialog>([](ProjectPropertiesDialog *d) {
                child<QLineEdit>(d, "edtTitle")->setText(QStringLiteral("Titel"));
                child<QLineEdit>(d, "edtAuthor")->setText(QStringLiteral("Autorin"));
                d->accept();
            });
            window().findChild<QAction *>(QStringLiteral("Eigenschaften1"))->trigger();
        } else if (kind == QLatin1String("question added")) {
            ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
                child<QLineEdit>(d, "edtBeschriftung")->setText(QStringLiteral("Neu"));
                child<QPushButton>(d, "btOk")->click();
            });
            window().newQuestion(QuestionKind::FreeText);
        } else if (kind == QLatin1String("question edited")) {
            // Row 1 is B. The edit renames it and makes it required.
            questionList()->selectRow(1);
            ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
                child<QLineEdit>(d, "edtBeschriftung")->setText(QStringLiteral("B geändert"));
                child<QCheckBox>(d, "chkPflicht")->setChecked(true);
                child<QPushButton>(d, "btOk")->click();
            });
            window().editQuestion();
        } else if (kind == QLatin1String("question deleted")) {
            // Row 0 is A. The queued Yes answers the confirmation before the delete.
            questionList()->selectRow(0);
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            window().deleteQuestion();
        } else if (kind == QLatin1String("question moved")) {
            // Row 2 is C. Moving it up gives the order A, C, B.
            questionList()->selectRow(2);
            window().moveQuestionUp();
        } else if (kind == QLatin1String("questions dragged")) {
            // Drops rows 0 and 1 at position 3, the end of the three-row list.
            window().moveQuestions({0, 1}, 3);
        } else if (kind == QLatin1String("question duplicated")) {
            questionList()->selectRow(1);
            window().duplicateQuestions();
        } else if (kind == QLatin1String("questions imported")) {
            // Two multiple-choice questions, X and Y, are appended in one call, which the test
            // expects to be a single step.
            QuestionList imported;
            for (const char *caption : {"X", "Y"}) {
                auto m = std::make_unique<MultipleChoiceQuestion>();
                m->caption = QLatin1String(caption);
                m->options.push_back({QStringLiteral("ja"), true});
                imported.append(std::move(m));
            }
            window().appendQuestions(std::move(imported));
        } else {
            // An unknown name from a data row fails loudly instead of running with no change.
            QFAIL(qPrintable(QStringLiteral("unknown change ") + kind));
        }
        // Lets work deferred by the change run before the caller takes the next snapshot.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        Paths::setUserDataPath(m_userDir.path());
        // From here on, prompts are answered from the queue rather than shown.
        Prompts::setTestMode(true);
    }

    void init()
    {
        m_window = MainWindowFixture::open();
        // The load must leave the undo stack empty; eachChangeIsOneStep checks this first.
        loadProject();
    }

    void cleanup()
    {
        // Any problem reported while closing fails the test, for instance a queued answer that was
        // never used.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    void eachChangeIsOneStep_data()
    {
        QTest::addColumn<QString>("kind");
        // One row per kind. Each name must match a branch in change().
        for (const char *kind : {"typed text", "typed lines", "check box", "radio button", "number arrows", "combo box", "colour picked",
                                 "colour typed and taken over", "project properties", "question added", "question edited",
                                 "question deleted", "question moved", "questions dragged", "question duplicated", "questions imported"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void eachChangeIsOneStep()
    {
        QFETCH(QString, kind);
        // Worked example: the stack has 0 steps before the change and exactly 1 after it.
        QCOMPARE(stack().count(), 0);
        const QStringList before = state();
        change(kind);
        const QStringList after = state();
        QVERIFY(after != before);
        QCOMPARE(stack().count(), 1);

        window().undo();
        QCOMPARE(state(), before);
        window().redo();
        QCOMPARE(state(), after);
        // Twice round, so that a step that lost its objects on the way shows.
        window().undo();
        QCOMPARE(state(), before);
        window().redo();
        QCOMPARE(state(), after);
        QCOMPARE(stack().count(), 1);
        // After the round trips the quiz must still produce a page.
        QVERIFY(window().generateHtml());
    }

    // Typing goes into the step of its field until another field is typed
    // into; a step that ends where it started is dropped.
    void typingMergesPerField()
    {
        auto *title = control<QLineEdit>("edtFormTitel");
        auto *subject = control<QLineEdit>("edtBetreff");
        const QString title0 = title->text(), subject0 = subject->text();
        // The sequence title "ab", subject "cd", title "ef" gives 3 steps, not 2, because going
        // back to the title starts a new step.
        typeInto(title, QStringLiteral("ab"));
        typeInto(subject, QStringLiteral("cd"));
        typeInto(title, QStringLiteral("ef"));
        QCOMPARE(stack().count(), 3);
        window().undo();
        QCOMPARE(title->text(), title0 + QStringLiteral("ab"));
        window().undo();
        QCOMPARE(subject->text(), subject0);
        // The third undo removes "ab", and the quiz's stored title matches the field again.
        window().undo();
        QCOMPARE(title->text(), title0);
        QCOMPARE(window().quiz().text(SettingKey::edtFormTitel), title0);

        // A colour picked after typing into its edit is a step of its own.
        control<QTabWidget>("PageControl1")->setCurrentIndex(3);
        control<QCheckBox>("cboStandardButton")->click(); // shows the button's colours
        QCoreApplication::processEvents();
        // Emptying the stack means only the edits below are counted.
        stack().clear();
        auto *buttonText = control<QLineEdit>("edtFarbeButton");
        const QString buttonText0 = buttonText->text();
        buttonText->setFocus();
        buttonText->end(false);
        // Two backspaces and then "12" in the same field merge into one step, and setColor adds a
        // second step. Example: with "…ab" at the start, undo takes back only the colour and
        // leaves "…12".
        QTest::keyClick(buttonText, Qt::Key_Backspace);
        QTest::keyClick(buttonText, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        typeInto(buttonText, QStringLiteral("12"));
        control<ColorButton>("cboButtonColor")->setColor(QColor(0x12, 0x34, 0x56));
        QCoreApplication::processEvents();
        QCOMPARE(stack().count(), 2);
        window().undo();
        QCOMPARE(buttonText->text(), buttonText0.chopped(2) + QStringLiteral("12"));

        // Typing "x" and then deleting it ends where it started, so no step remains and the count
        // is 0.
        stack().clear();
        typeInto(title, QStringLiteral("x"));
        QTest::keyClick(title, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(stack().count(), 0);
    }

    // The keys work in a field that has the focus, also straight after
    // typing, before the window has recorded the change.
    void keysInAField_data()
    {
        QTest::addColumn<QString>("redoKey");
        QTest::newRow("Ctrl+Y") << "Ctrl+Y";
        QTest::newRow("Ctrl+Shift+Z") << "Ctrl+Shift+Z";
    }

    void keysInAField()
    {
        QFETCH(QString, redoKey);
        auto *memo = control<QPlainTextEdit>("memoTextEnde");
        const QString before = memo->toPlainText();
        memo->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(memo, QStringLiteral("neu"));
        // Ctrl+Z comes right after the keystrokes, so it must work before the window has recorded
        // the typing.
        QTest::keySequence(memo, QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(memo->toPlainText(), before);
        // The quiz keeps this text with "\r\n" line breaks, while the widget shows "\n".
        QCOMPARE(window().quiz().text(SettingKey::memoTextEnde), LineBreaksFree(before));
        QTest::keySequence(memo, QKeySequence(redoKey));
        QCOMPARE(memo->toPlainText(), before + QStringLiteral("neu"));
        // Typing "neu" and its redo together make the single step.
        QCOMPARE(stack().count(), 1);
    }

    // The menu "Bearbeiten" and the toolbar carry both commands, enabled
    // only when there is something to undo or redo.
    void menuAndToolbar()
    {
        auto *undo = window().findChild<QAction *>(QStringLiteral("actUndo"));
        auto *redo = window().findChild<QAction *>(QStringLiteral("actRedo"));
        QVERIFY(undo && redo);
        QCOMPARE(undo->text(), QStringLiteral("Rückgängig"));
        QCOMPARE(redo->text(), QStringLiteral("Wiederholen"));
        QMenu *edit = nullptr;
        for (QAction *a : window().menuBar()->actions())
            if (a->text() == QLatin1String("&Bearbeiten"))
                edit = a->menu();
        QVERIFY(edit);
        QVERIFY(edit->actions().contains(undo));
        QVERIFY(edit->actions().contains(redo));
        auto *toolbar = control<QToolBar>("ToolBar1");
        QVERIFY(toolbar->widgetForAction(undo));
        QVERIFY(toolbar->widgetForAction(redo));

        // A fresh window after the load has nothing to undo or redo.
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        control<QCheckBox>("chkCaptcha")->click();
        QVERIFY(undo->isEnabled()); // before the step is pushed, too
        undo->trigger();
        QVERIFY(!window().quiz().flag(SettingKey::chkCaptcha));
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QVERIFY(window().quiz().flag(SettingKey::chkCaptcha));
    }

    // New and a successful Load start a new history; the save question is
    // asked all the same. A failed Load changes nothing and keeps it.
    void newAndLoadStartANewHistory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("new") << "new" << true;
        QTest::newRow("load") << "load" << true;
        QTest::newRow("failed load") << "failed load" << false;
    }

    void newAndLoadStartANewHistory()
    {
        QFETCH(QString, command);
        QFETCH(bool, cleared);
        // This click makes the one step that a failed load must keep. The queued No answers the
        // save question.
        control<QCheckBox>("chkCaptcha")->click();
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        if (command == QLatin1String("new")) {
            QVERIFY(window().newFile());
        } else if (command == QLatin1String("load")) {
            Prompts::setNextAnswer(project());
            QVERIFY(window().openFile());
        } else {
            const QString broken = m_work.filePath(QStringLiteral("kaputt.pvx"));
            // "<xml>" is not a valid project, so openFile returns false and the quiz stays as it
            // was.
            QVERIFY(TestFiles::writeFile(broken, "<xml>"));
            Prompts::setNextAnswer(broken);
            QVERIFY(!window().openFile());
        }
        QCOMPARE(Prompts::asked().first().text, QStringLiteral("Soll die aktuelle Datei gespeichert werden?"));
        // Worked example: new and load leave 0 steps, while a failed load keeps the captcha step,
        // giving 1.
        QCOMPARE(stack().count(), cleared ? 0 : 1);
        QCOMPARE(window().findChild<QAction *>(QStringLiteral("actUndo"))->isEnabled(), !cleared);
        // The load itself is no step.
        window().undo();
        QCOMPARE(window().quiz().questions().count(), command == QLatin1String("new") ? 0 : 3);
    }

private:
    // Replaces each "\n" with "\r\n" to give the form in which the quiz stores multi-line texts.
    static QString LineBreaksFree(const QString &widgetText) { return QString(widgetText).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
};

QTEST_MAIN(TestUndoRedo)
#include "tst_undoredo.moc"
