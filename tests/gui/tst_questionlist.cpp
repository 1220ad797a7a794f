/*
 * Tests the main window's question list with four prepared rows, A to D, each holding one
 * free-text question with an answer of its own. Each test function opens a window, gives it a
 * size, waits until it is exposed and fills it with no undo history and the focus on the list.
 * Selections come from selectRowList or from mouse and key events sent by QTest, and results are
 * judged by the captions, which must match between view and quiz, by selectedQuestions and by the
 * number of undo steps. Some tests also undo the step and check the generated page.
 */
#include "freetextquestion.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "modaltest.h"
#include "paths.h"
#include "prompts.h"
#include "questiondialog.h"
#include "questionlistview.h"
#include "quiz.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// The question list with several rows: duplicate, drag and drop, delete of
// a selection, and the keys Return, Delete and Tab.
class TestQuestionList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_userDir;
    // Recreated by init for each test function, so every test starts from the same four rows.
    std::unique_ptr<MainWindow> m_window;

    MainWindow &window() { return *m_window; }
    // Finds the list by object name each time and uses the QuestionListView API, such as
    // selectRowList.
    QuestionListView *list() { return child<QuestionListView>(m_window.get(), "itemList"); }
    QList<Prompts::Asked> asked() { return Prompts::asked(); }

    // Questions A, B, C, D, each with an answer of its own, shown and no
    // history.
    void fill()
    {
        // All four questions go in through a single appendQuestions call.
        QuestionList questions;
        for (const char *c : {"A", "B", "C", "D"}) {
            auto q = std::make_unique<FreeTextQuestion>();
            q->caption = QLatin1String(c);
            q->answers << QStringLiteral("Antwort ") + QLatin1String(c);
            questions.append(std::move(q));
        }
        window().appendQuestions(std::move(questions));
        // The undo history is cleared so that the undo-count checks count only the test's own
        // steps.
        window().undoStack()->clear();
        list()->clearSelection();
        list()->setFocus();
        // Lets the view finish updating before the first key or mouse event.
        QCoreApplication::processEvents();
    }

    QStringList captions()
    {
        QStringList c;
        for (int i = 0; i < list()->rowCount(); ++i)
            c << list()->item(i, 0)->text();
        // The view shows the quiz's list.
        QStringList model;
        for (const auto &q : window().quiz().questions())
            model << q->caption;
        if (c != model)
            qWarning() << "view" << c << "quiz" << model;
        // If view and quiz disagree, a marker list is returned that matches no expected list, so
        // the comparison fails, and a warning shows both sides.
        return c == model ? c : QStringList{QStringLiteral("view and quiz differ")};
    }

    QPoint rowPoint(int row, bool lowerHalf = false)
    {
        const int top = list()->rowViewportPosition(row);
        const int h = list()->rowHeight(row);
        // x = 40 puts the point inside the row, and y lies 3 pixels inside its top or bottom edge;
        // a row at top 60 with height 30 gives y = 63, or 87 for the lower half.
        return QPoint(40, lowerHalf ? top + h - 3 : top + 3);
    }

    // Presses on one row, drags in steps to another point and lets go.
    void drag(int fromRow, const QPoint &to)
    {
        QWidget *vp = list()->viewport();
        // The press lands 5 pixels below the row's top, safely inside the pressed row.
        const QPoint from = rowPoint(fromRow) + QPoint(0, 2);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
        // Four intermediate moves, at a quarter, half, three quarters and the whole of the way,
        // instead of one jump to the target.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(vp, from + (to - from) * i / 4);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }

    void init()
    {
        m_window = MainWindowFixture::open();
        // This size, and waiting until the window is exposed, put all four rows inside the
        // viewport where rowPoint computes the mouse positions.
        m_window->resize(700, 500);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        fill();
    }

    void cleanup()
    {
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    // Ctrl+D in the list (and the button) puts copies after the last
    // selected question and selects them; one step undoes it.
    void duplicate_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("selectedAfter");
        // Copies go directly after the last selected row, so one copy of B lands at index 2 and is
        // the row selected afterwards.
        QTest::newRow("one, Ctrl+D") << QList<int>{1} << false << QStringList{"A", "B", "B", "C", "D"} << QList<int>{2};
        QTest::newRow("last, button") << QList<int>{3} << true << QStringList{"A", "B", "C", "D", "D"} << QList<int>{4};
        // Rows 0 and 2 are copied in order after C, the last selected row, giving A and C at
        // indices 3 and 4.
        QTest::newRow("two apart") << QList<int>{0, 2} << false << QStringList{"A", "B", "C", "A", "C", "D"} << QList<int>{3, 4};
        // With no selection nothing is copied and no undo step is made.
        QTest::newRow("none") << QList<int>{} << false << QStringList{"A", "B", "C", "D"} << QList<int>{};
    }

    void duplicate()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, byButton);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, selectedAfter);
        list()->selectRowList(selected);
        if (byButton)
            child<QToolButton>(m_window.get(), "sbDuplicate")->click();
        else
            QTest::keyClick(list(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(this->captions(), captions);
        QCOMPARE(window().selectedQuestions(), selectedAfter);
        QCOMPARE(window().undoStack()->count(), selected.isEmpty() ? 0 : 1);
        if (selected.isEmpty())
            return;
        // A copy is a question of its own, with the same answers.
        auto *copy = static_cast<FreeTextQuestion *>(window().quiz().questions().at(selectedAfter.first()));
        auto *original = static_cast<FreeTextQuestion *>(window().quiz().questions().at(selected.first()));
        QVERIFY(copy != original);
        QVERIFY(copy->sameContent(*original));
        // Adding an answer to the copy leaves the original with one, so the two do not share their
        // answer list.
        copy->answers << QStringLiteral("nur in der Kopie");
        QCOMPARE(original->answers.size(), 1);
        window().undo();
        QCOMPARE(this->captions(), (QStringList{"A", "B", "C", "D"}));
    }

    // Dragging selected rows with the mouse moves them before the row under
    // the drop point (after it in its lower half); the moved questions stay
    // selected, and one step undoes the move.
    void dragAndDrop_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<bool>("lowerHalf");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("selectedAfter");
        // With an empty selection, pressing on a row drags that row alone; here A is dropped in
        // the lower half of D, so it lands after D.
        QTest::newRow("first after last") << QList<int>{} << 0 << 3 << true << QStringList{"B", "C", "D", "A"} << QList<int>{3};
        QTest::newRow("last before first") << QList<int>{} << 3 << 0 << false << QStringList{"D", "A", "B", "C"} << QList<int>{0};
        QTest::newRow("down by one") << QList<int>{} << 1 << 2 << true << QStringList{"A", "C", "B", "D"} << QList<int>{2};
        // Pressing on a selected row drags the whole selection: A and C are placed after D, in
        // their original order.
        QTest::newRow("two apart together") << QList<int>{0, 2} << 2 << 3 << true << QStringList{"B", "D", "A", "C"} << QList<int>{2, 3};
        QTest::newRow("block up") << QList<int>{2, 3} << 3 << 0 << false << QStringList{"C", "D", "A", "B"} << QList<int>{0, 1};
        // Dropping a row onto itself changes nothing and makes no undo step, but the pressed row
        // ends up selected.
        QTest::newRow("onto itself") << QList<int>{} << 1 << 1 << true << QStringList{"A", "B", "C", "D"} << QList<int>{1};
    }

    void dragAndDrop()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, pressRow);
        QFETCH(int, dropRow);
        QFETCH(bool, lowerHalf);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, selectedAfter);
        list()->selectRowList(selected);
        drag(pressRow, rowPoint(dropRow, lowerHalf));
        QCOMPARE(this->captions(), captions);
        QCOMPARE(window().selectedQuestions(), selectedAfter);
        // Whether anything moved is read from the expected captions, so that rows which should
        // change nothing also check that no undo step was made.
        const bool moved = captions != QStringList{"A", "B", "C", "D"};
        QCOMPARE(window().undoStack()->count(), moved ? 1 : 0);
        if (!moved)
            return;
        window().undo();
        QCOMPARE(this->captions(), (QStringList{"A", "B", "C", "D"}));
        // The page follows the list.
        QVERIFY(window().generateHtml());
        // After undo D is back at index 3 and appears on the page as beschrFrage3.
        QVERIFY(window().pageText().contains(QStringLiteral("name=\"beschrFrage3\" value=\"D\"")));
    }

    // Ctrl+click selects several rows; a plain click on one of them, without
    // dragging, selects it alone.
    void selectWithTheMouse()
    {
        QWidget *vp = list()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
        // The Shift-click extends from row 2 to row 3 and keeps row 0 from the Ctrl-click.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
        QCOMPARE(window().selectedQuestions(), (QList<int>{0, 2, 3}));
        // A plain click on an already selected row, without dragging, reduces the selection to
        // that row.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
        QCOMPARE(window().selectedQuestions(), QList<int>{2});
    }

    // The delete question is asked once and names the number; No keeps
    // everything, Yes removes the selected questions in one step.
    void deleteSeveral_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("one") << QList<int>{1} << "Soll der Eintrag wirklich gelöscht werden?" << QStringList{"A", "C", "D"};
        // For more than one question the prompt names the count, e.g. 2.
        QTest::newRow("two") << QList<int>{1, 3} << "Sollen die 2 Einträge wirklich gelöscht werden?" << QStringList{"A", "C"};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << "Sollen die 4 Einträge wirklich gelöscht werden?" << QStringList{};
    }

    void deleteSeveral()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, question);
        QFETCH(QStringList, remaining);
        list()->selectRowList(selected);
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        window().deleteQuestion();
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().text, question);
        QCOMPARE(captions(), (QStringList{"A", "B", "C", "D"}));
        // Answering No also clears the selection, so it is selected again before the Yes round.
        QVERIFY(window().selectedQuestions().isEmpty());

        list()->selectRowList(selected);
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
        window().deleteQuestion();
        QCOMPARE(asked().size(), 2);
        QCOMPARE(captions(), remaining);
        QVERIFY(window().selectedQuestions().isEmpty());
        // Undo puts them back where they were, selected.
        window().undo();
        QCOMPARE(captions(), (QStringList{"A", "B", "C", "D"}));
        // Undo restores the rows at their old places and selects them again.
        QCOMPARE(window().selectedQuestions(), selected);
    }

    // Up and Down move every selected question by one place; at the ends
    // nothing moves and the selection stays.
    void moveSeveral_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::newRow("block up") << QList<int>{1, 2} << true << QStringList{"B", "C", "A", "D"} << QList<int>{0, 1};
        // Rows 0 and 2 each move down by one: A goes below B and C below D.
        QTest::newRow("apart down") << QList<int>{0, 2} << false << QStringList{"B", "A", "D", "C"} << QList<int>{1, 3};
        // Row 0 cannot move up, so row 2 does not move either.
        QTest::newRow("at the top") << QList<int>{0, 2} << true << QStringList{"A", "B", "C", "D"} << QList<int>{0, 2};
        QTest::newRow("at the bottom") << QList<int>{1, 3} << false << QStringList{"A", "B", "C", "D"} << QList<int>{1, 3};
    }

    void moveSeveral()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, up);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, selectedAfter);
        list()->selectRowList(selected);
        if (up)
            window().moveQuestionUp();
        else
            window().moveQuestionDown();
        QCOMPARE(this->captions(), captions);
        QCOMPARE(window().selectedQuestions(), selectedAfter);
    }

    // Return opens the selected question, Delete asks to delete it; without
    // a selection both do nothing. Tab leaves the list.
    void keys()
    {
        // With no selection, neither key may open the dialog or raise a prompt.
        ModalTest::neverShown<QuestionDialog>();
        QTest::keyClick(list(), Qt::Key_Return);
        QTest::keyClick(list(), Qt::Key_Delete);
        QVERIFY(asked().isEmpty());
        QTest::qWait(600); // until the watch for a dialog ends
        QVERIFY_PROMPTS();

        // Row 2 is C, which the dialog must show.
        list()->selectRowList({2});
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
            QCOMPARE(child<QLineEdit>(d, "edtBeschriftung")->text(), QStringLiteral("C"));
            child<QPushButton>(d, "Button1")->click();
        });
        QTest::keyClick(list(), Qt::Key_Return);
        QVERIFY_PROMPTS();

        list()->selectRowList({1});
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(asked().last().text, QStringLiteral("Soll der Eintrag wirklich gelöscht werden?"));
        QCOMPARE(captions(), (QStringList{"A", "C", "D"}));

        list()->selectRowList({0});
        // Activating the window first allows the list to take keyboard focus, which the Tab check
        // depends on.
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        list()->setFocus();
        QVERIFY(list()->hasFocus());
        QTest::keyClick(list(), Qt::Key_Tab);
        // Tab moves the focus away from the list and leaves the selection unchanged.
        QVERIFY(!list()->hasFocus());
        QCOMPARE(window().selectedQuestions(), QList<int>{0});
    }

    // A double click opens the question under the mouse, also when several
    // rows were selected.
    void doubleClickOpens()
    {
        list()->selectRowList({0, 1});
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
            QCOMPARE(child<QLineEdit>(d, "edtBeschriftung")->text(), QStringLiteral("D"));
            child<QPushButton>(d, "Button1")->click();
        });
        // The dialog must show D, the row under the mouse, not one of the selected rows 0 and 1.
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(3));
        QVERIFY_PROMPTS();
    }

    void contextMenuHasDuplicate()
    {
        // The menu is a child of the list named PopupFelder; its four actions must appear in
        // exactly this order.
        auto *menu = list()->findChild<QMenu *>(QStringLiteral("PopupFelder"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"&Neu", "&Bearbeiten", "&Löschen", "Duplizieren"}));
        // The duplicate action carries the same Ctrl+D shortcut that the duplicate test presses.
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    }
};

// Creates the application and runs each private slot of TestQuestionList in turn.
QTEST_MAIN(TestQuestionList)
#include "tst_questionlist.moc"
