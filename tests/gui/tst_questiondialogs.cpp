/*
 * Drives the question dialogs of the main window through Qt Test, with a fresh window opened in
 * init and closed in cleanup for every test function. Questions are added by registering handlers
 * for the modal QuestionDialog and AnswerDialog that fill in fields and click buttons, and then
 * calling the MainWindow command that opens the dialog. Results are read back from four places:
 * the itemList table, the question objects in the quiz, the prompts that Prompts records in test
 * mode, and the text of the generated HTML page. Data-driven tests run the buttons above the list
 * and the checks the dialog makes on OK, and further tests call loadQuestion, saveQuestion, accept
 * and reject on the dialogs directly.
 */
#include "pagegenerator.h"
#include "mainwindowfixture.h"
#include "modaltest.h"
#include "mainwindow.h"
#include "paths.h"
#include "prompts.h"
#include "quiz.h"
#include "answerdialog.h"
#include "freetextquestiondialog.h"
#include "multiplechoicequestiondialog.h"
#include "singlechoicequestiondialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

class TestQuestionDialogs : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the path handed to Paths::setUserDataPath in
    // initTestCase stays valid for every test function.
    QTemporaryDir m_userDir;
    // Replaced in init and handed to MainWindowFixture::close in cleanup, so no test sees rows or
    // selections left by another.
    std::unique_ptr<MainWindow> m_window;
    // Dereferences without a check, so it is only valid between init and cleanup.
    MainWindow &window() { return *m_window; }
    // Looks the table up by object name on each call rather than caching it.
    QTableWidget *questionList() { return m_window->findChild<QTableWidget *>(QStringLiteral("itemList")); }
    QList<Prompts::Asked> asked() { return Prompts::asked(); }

    // Fills an answer dialog and confirms it.
    static void answer(AnswerDialog *d, const QString &text, bool right)
    {
        d->textEdit()->setText(text);
        d->rightCheck()->setChecked(right);
        // OK is found by its object name; clicking it confirms the dialog and ends its part in the
        // chain that fillAnswers builds.
        child<QPushButton>(d, "OK")->click();
    }

    // Adds a question through its dialog: caption, answers, then OK.
    void addQuestion(QuestionKind kind, const QString &caption, const QList<QPair<QString, bool>> &answers, bool required = false)
    {
        // The handler is registered before newQuestion opens the dialog, and it captures its
        // arguments by value. It sets the caption and the required box, then hands over to
        // fillAnswers, which ends the chain with btOk.
        ModalTest::whenShown<QuestionDialog>([caption, answers, required](QuestionDialog *d) {
            child<QLineEdit>(d, "edtBeschriftung")->setText(caption);
            child<QCheckBox>(d, "chkPflicht")->setChecked(required);
            fillAnswers(d, answers, 0);
        });
        // Opens the dialog for the given kind; the handler above does all the filling, so when
        // this returns the question is confirmed.
        window().newQuestion(kind);
    }

    // Adds the answers one at a time through timers. For {Rhein, Alpen}, the first call takes
    // Rhein and queues a click on sbNew; the handler answers Rhein and queues a call with [Alpen];
    // that call queues sbNew for Alpen; the third call finds the list empty and clicks btOk.
    static void fillAnswers(QuestionDialog *d, QList<QPair<QString, bool>> answers, int)
    {
        // With no answers left, or none given as in addQuestion(..., {}), the question dialog is
        // confirmed at once.
        if (answers.isEmpty()) {
            child<QPushButton>(d, "btOk")->click();
            return;
        }
        // The list is taken by value, so takeFirst shrinks only this call's copy, and the
        // shortened rest is what the handler carries to the next step.
        const auto first = answers.takeFirst();
        ModalTest::whenShown<AnswerDialog>([d, first, answers](AnswerDialog *a) {
            answer(a, first.first, first.second);
            // Deferred with a zero timer so that it runs only after the answer dialog's OK has
            // been handled; with d as the context object, Qt drops the call if d is destroyed
            // first.
            QTimer::singleShot(0, d, [d, answers] { fillAnswers(d, answers, 0); });
        });
        // Also deferred, so the current handler returns before sbNew opens the answer dialog,
        // which then finds the handler registered just above.
        QTimer::singleShot(0, d, [d] { child<QPushButton>(d, "sbNew")->click(); });
    }

    void selectRow(int row) { questionList()->selectRow(row); }
    // Reads column 0 of each row in order; tests compare the result against whole expected lists.
    QStringList captions()
    {
        QStringList c;
        for (int i = 0; i < questionList()->rowCount(); ++i)
            c << questionList()->item(i, 0)->text();
        return c;
    }

private slots:
    // Runs once before all tests; in test mode Prompts records what is asked in asked() and
    // answers from setNextAnswer.
    void initTestCase()
    {
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }

    // The tests count rows from zero after this, e.g. three additions give rowCount 3.
    void init() { m_window = MainWindowFixture::open(); }

    void cleanup()
    {
        // Fails the test function if closing the window reports any problem.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    void addOneOfEachKind()
    {
        // The right flag is passed as false for the free-text answer, because rightCheck is hidden
        // for free text.
        addQuestion(QuestionKind::FreeText, QStringLiteral("Hauptstadt?"), {{QStringLiteral("Paris"), false}});
        // Only this question is marked required, and the page checks at the end of the test rely
        // on that.
        addQuestion(QuestionKind::MultipleChoice, QStringLiteral("Flüsse?"), {{QStringLiteral("Rhein"), true}, {QStringLiteral("Alpen"), false}}, true);
        addQuestion(QuestionKind::SingleChoice, QStringLiteral("Berg?"), {{QStringLiteral("Zugspitze"), true}});
        QCOMPARE(questionList()->rowCount(), 3);
        // Column 1 holds the kind label, which the comparisons take exactly as the window writes
        // it.
        QCOMPARE(questionList()->item(0, 1)->text(), QStringLiteral("Einfache Frage"));
        QCOMPARE(questionList()->item(1, 1)->text(), QStringLiteral("Multible Choice Frage"));
        QCOMPARE(questionList()->item(2, 1)->text(), QStringLiteral("Single Choice Frage"));
        const auto &list = window().quiz().questions();
        // The static casts hold only because the questions were added in this order, so index 0 is
        // the free-text question and index 1 the multiple-choice question.
        auto *simple = static_cast<FreeTextQuestion *>(list.at(0));
        QCOMPARE(simple->answers, QStringList{QStringLiteral("Paris")});
        // Neither size was set in the dialog, so these are the values a new question starts with
        // (see newQuestionStartsEmpty).
        QCOMPARE(simple->fieldSize, QStringLiteral("15"));
        QCOMPARE(simple->maxLength, QStringLiteral("100"));
        auto *multi = static_cast<MultipleChoiceQuestion *>(list.at(1));
        QCOMPARE(int(multi->options.size()), 2);
        QVERIFY(multi->options[0].right);
        QVERIFY(!multi->options[1].right);

        // The page that "HTML Export" writes carries the new questions.
        QVERIFY(window().generateHtml());
        const QString page = window().pageText();
        // The first question gets Frage1 plus answer index 0, and its size and maxlength come from
        // the values of 15 and 100 checked above.
        QVERIFY(page.contains(QStringLiteral("<input name=\"Frage1_0\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage1_text\"><br>")));
        // Frage2_1 is option index 1 of question 2, the unticked Alpen.
        QVERIFY(page.contains(QStringLiteral("<label><input type=\"checkbox\" name=\"Frage2_1\" value=\"set\"> Alpen</label><br>")));
        // Radio buttons share one name per question, and the option index becomes their value.
        QVERIFY(page.contains(QStringLiteral("<label><input type=\"radio\" name=\"Frage3\" value=\"0\"> Zugspitze</label><br>")));
        // Only the required question is checked, under its number.
        QVERIFY(page.contains(QStringLiteral("if (document.PRUVEX.Frage2_0.checked == false && document.PRUVEX.Frage2_1.checked == false)")));
        // Free-text question 1 is not required, so the page has no empty-value test for it.
        QVERIFY(!page.contains(QStringLiteral("Frage1_0.value == \"\"")));
    }

    void cancelLeavesTheListAlone()
    {
        // The empty answer list makes fillAnswers click btOk straight away.
        addQuestion(QuestionKind::FreeText, QStringLiteral("Eins"), {});
        selectRow(0);
        // Button1 is the cancel button in these dialogs, as the test name shows.
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) { child<QPushButton>(d, "Button1")->click(); });
        window().newQuestion(QuestionKind::MultipleChoice);
        QCOMPARE(questionList()->rowCount(), 1);
        // The row selected before the command is no longer selected afterwards, even though the
        // dialog was cancelled.
        QVERIFY(questionList()->selectedItems().isEmpty());
    }

    void editChangesCaptionInPlace()
    {
        addQuestion(QuestionKind::FreeText, QStringLiteral("Alt"), {});
        addQuestion(QuestionKind::FreeText, QStringLiteral("Zwei"), {});
        // The pointer is kept to prove that the edit changes this object rather than replacing it
        // in the list.
        Question *object = window().quiz().questions().at(0);
        selectRow(0);
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
            child<QLineEdit>(d, "edtBeschriftung")->setText(QStringLiteral("Neu"));
            child<QPushButton>(d, "btOk")->click();
        });
        window().editQuestion();
        QCOMPARE(captions(), (QStringList{QStringLiteral("Neu"), QStringLiteral("Zwei")}));
        QCOMPARE(window().quiz().questions().at(0), object);
        // A confirmed edit also clears the selection, which is why the cancel step below has to
        // select row 0 again.
        QVERIFY(questionList()->selectedItems().isEmpty());

        // Cancel leaves the question untouched.
        selectRow(0);
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
            child<QLineEdit>(d, "edtBeschriftung")->setText(QStringLiteral("Verworfen"));
            child<QPushButton>(d, "Button1")->click();
        });
        window().editQuestion();
        // The object still has the caption from the first edit, so the text typed before
        // cancelling was never written to it.
        QCOMPARE(object->caption, QStringLiteral("Neu"));
    }

    void commandsWithoutSelectionDoNothing()
    {
        addQuestion(QuestionKind::FreeText, QStringLiteral("Eins"), {});
        // Clearing the record means asked() only shows prompts raised by the four commands below.
        Prompts::clearAsked();
        window().editQuestion();
        window().deleteQuestion();
        window().moveQuestionUp();
        window().moveQuestionDown();
        QVERIFY(asked().isEmpty());
        QCOMPARE(captions(), QStringList{QStringLiteral("Eins")});
    }

    void deleteAsks()
    {
        for (const char *c : {"A", "B", "C"})
            addQuestion(QuestionKind::FreeText, QLatin1String(c), {});
        selectRow(1);
        // The queued No answers the confirmation that deleteQuestion raises.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        window().deleteQuestion();
        QCOMPARE(asked().last().text, QStringLiteral("Soll der Eintrag wirklich gelöscht werden?"));
        QCOMPARE(captions(), (QStringList{"A", "B", "C"}));
        // Answering No still clears the selection, so row 1 is selected again before the Yes
        // round.
        QVERIFY(questionList()->selectedItems().isEmpty());
        selectRow(1);
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
        window().deleteQuestion();
        QCOMPARE(captions(), (QStringList{"A", "C"}));
        // The third question is question 2 in the next page.
        QVERIFY(window().generateHtml());
        // C, now second in the list, appears on the page as beschrFrage1.
        QVERIFY(window().pageText().contains(QStringLiteral("name=\"beschrFrage1\" value=\"C\"")));
    }

    void moveUpAndDown()
    {
        for (const char *c : {"A", "B", "C"})
            addQuestion(QuestionKind::FreeText, QLatin1String(c), {});
        selectRow(2);
        window().moveQuestionUp();
        QCOMPARE(captions(), (QStringList{"A", "C", "B"}));
        // The selection follows the moved question: C moves from row 2 to row 1 and stays
        // selected.
        QCOMPARE(window().selectedQuestion(), 1);
        window().moveQuestionDown();
        QCOMPARE(captions(), (QStringList{"A", "B", "C"}));
        QCOMPARE(window().selectedQuestion(), 2);
        // At the ends nothing moves and the selection stays.
        window().moveQuestionDown();
        QCOMPARE(window().selectedQuestion(), 2);
        selectRow(0);
        window().moveQuestionUp();
        QCOMPARE(captions(), (QStringList{"A", "B", "C"}));
        QCOMPARE(window().selectedQuestion(), 0);
    }

    // The buttons above the list run their commands on the selected question.
    void buttonsAboveTheList_data()
    {
        // Every row selects B at index 1 and names a toolbar button by its object name, together
        // with the captions expected afterwards.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("edit") << QStringLiteral("sbEditField") << QStringList{"A", "Neu", "C"};
        QTest::newRow("delete") << QStringLiteral("sbDelField") << QStringList{"A", "C"};
        QTest::newRow("up") << QStringLiteral("sbUp") << QStringList{"B", "A", "C"};
        QTest::newRow("down") << QStringLiteral("sbDown") << QStringList{"A", "C", "B"};
    }

    void buttonsAboveTheList()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, captions);
        for (const char *c : {"A", "B", "C"})
            addQuestion(QuestionKind::FreeText, QLatin1String(c), {});
        selectRow(1);
        // Only delete asks for confirmation, so a Yes is queued just for that row.
        if (button == QLatin1String("sbDelField"))
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
        // Only edit opens a dialog; its handler renames B to Neu and confirms.
        if (button == QLatin1String("sbEditField"))
            ModalTest::whenShown<QuestionDialog>([](QuestionDialog *d) {
                child<QLineEdit>(d, "edtBeschriftung")->setText(QStringLiteral("Neu"));
                child<QPushButton>(d, "btOk")->click();
            });
        // child takes a char pointer, so the button name is converted to Latin-1; its constData
        // stays valid for the whole statement.
        child<QToolButton>(m_window.get(), button.toLatin1().constData())->click();
        // this-> is needed because the local captions from QFETCH hides the member function of the
        // same name.
        QCOMPARE(this->captions(), captions);
    }

    void checksOnOk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        // For example, "jn" makes two options, the first right and the second not; an empty string
        // makes no options.
        QTest::addColumn<QString>("rights"); // one letter per row: j = right, n = not
        QTest::addColumn<QString>("message");
        const QString emptyCaption = QStringLiteral("Bitte geben Sie etwas im Feld \"Beschriftung\" ein.");
        QTest::newRow("free text, empty caption") << int(QuestionKind::FreeText) << ""
                                                  << "" << emptyCaption;
        // With both an empty caption and no options, the caption message is the one reported, so
        // the caption is checked first.
        QTest::newRow("multi, empty caption first") << int(QuestionKind::MultipleChoice) << ""
                                                    << "" << emptyCaption;
        QTest::newRow("multi, no right answer") << int(QuestionKind::MultipleChoice) << "F"
                                                << "nn"
                                                << "Mindestens eine Antwortmöglichkeit muss als richtige Antwort eingestellt sein.";
        // For single choice an empty caption gets the "Name" message instead of the "Beschriftung"
        // one, even with a right answer present.
        QTest::newRow("single, empty caption") << int(QuestionKind::SingleChoice) << ""
                                               << "j"
                                               << "Bitte geben Sie etwas im Feld \"Name\" ein.";
        // An empty rights string gives no options at all, which fails the check that one option
        // must be right.
        QTest::newRow("single, no right answer") << int(QuestionKind::SingleChoice) << "F"
                                                 << ""
                                                 << "Eine Antwortmöglichkeit muss als richtige Antwort eingestellt sein.";
        // The expected text is two lines joined by \r\n, and it is compared as a whole.
        QTest::newRow("single, two right answers") << int(QuestionKind::SingleChoice) << "F"
                                                   << "jj"
                                                   << "Mehr als eine Antwort wurde als richtig gekennzeichnet.\r\n"
                                                      "Nur eine richtige Antwort bei Single Choice Fragen möglich.";
    }

    void checksOnOk()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, rights);
        QFETCH(QString, message);
        // The same dialog object is reused across data rows, so clear() removes what the previous
        // row loaded.
        QuestionDialog *d = window().questionDialog(QuestionKind(kind));
        d->clear();
        // The rows come through loadQuestion, as an edit brings them.
        std::unique_ptr<Question> q = createQuestion(QuestionKind(kind));
        q->caption = caption;
        // Only choice questions have options; for free text the rights column is ignored.
        if (auto *choice = dynamic_cast<ChoiceQuestion *>(q.get()))
            for (QChar r : rights)
                choice->options.push_back({QStringLiteral("Option"), r == QLatin1Char('j')});
        d->loadQuestion(*q);
        // The dialog is shown and accepted directly rather than run modally, so the checks in
        // accept run once and the test keeps control.
        d->show();
        d->accept();
        QVERIFY(d->isVisible()); // stays open
        // One message per row: accept stops at the first failing check.
        QCOMPARE(asked().size(), 1);
        QCOMPARE(asked().first().text, message);
        // Both caption messages contain "im Feld", and both move the focus to edtBeschriftung.
        if (message.contains(QStringLiteral("im Feld")))
            QCOMPARE(d->focusWidget(), d->findChild<QWidget *>(QStringLiteral("edtBeschriftung")));
        // Closes the dialog so that the next data row starts with it hidden.
        d->reject();
    }

    void loadThenOkWritesBackTheSameValues()
    {
        FreeTextQuestion q;
        // The name is set the same way on both objects and is not compared below.
        q.name = QStringLiteral("intern");
        q.caption = QStringLiteral("<b>Frage</b>");
        // A non-numeric size still round-trips unchanged as text.
        q.fieldSize = QStringLiteral("abc");
        q.maxLength = QStringLiteral("7");
        q.required = true;
        q.alertText = QStringLiteral("Bitte!");
        q.tipLink = QStringLiteral("http://tipp");
        q.picture = QStringLiteral("bild.png");
        q.hint = QStringLiteral("Zeile 1\r\nZeile 2");
        // The duplicate "a" must survive in order, so the answers are not deduplicated on the way
        // through.
        q.answers = QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")};
        QuestionDialog *d = window().questionDialog(QuestionKind::FreeText);
        d->clear();
        d->loadQuestion(q);
        FreeTextQuestion back;
        back.name = QStringLiteral("intern");
        // Saving into a separate object means every field compared below came from the dialog's
        // widgets and not from q.
        d->saveQuestion(back);
        QCOMPARE(back.caption, q.caption);
        QCOMPARE(back.fieldSize, q.fieldSize);
        QCOMPARE(back.maxLength, q.maxLength);
        QCOMPARE(back.required, q.required);
        QCOMPARE(back.alertText, q.alertText);
        QCOMPARE(back.tipLink, q.tipLink);
        QCOMPARE(back.picture, q.picture);
        QCOMPARE(back.hint, q.hint); // the hidden hint travels too
        QCOMPARE(back.answers, q.answers);
        // memoHinweis is hidden, yet the hint was carried through loadQuestion and saveQuestion
        // above.
        QVERIFY(d->findChild<QPlainTextEdit *>(QStringLiteral("memoHinweis"))->isHidden());

        MultipleChoiceQuestion m;
        m.options = {{QStringLiteral("x"), true}, {QStringLiteral("y"), false}};
        QuestionDialog *md = window().questionDialog(QuestionKind::MultipleChoice);
        md->clear();
        md->loadQuestion(m);
        MultipleChoiceQuestion mback;
        md->saveQuestion(mback);
        // Compares text and right flag of every option, in order.
        QVERIFY(mback.options == m.options);
        auto *list = md->findChild<QTableWidget *>(QStringLiteral("lstAnswers"));
        // Column 1 of the answer table shows ja or nein for the right flag.
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("ja"));
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral("nein"));
    }

    void newQuestionStartsEmpty()
    {
        QuestionDialog *d = window().questionDialog(QuestionKind::FreeText);
        FreeTextQuestion q;
        // Leftover values are loaded and the second tab is selected before newQuestion, so the
        // checks show that a new question resets all of them.
        q.picture = QStringLiteral("alt.png");
        q.caption = QStringLiteral("alt");
        q.answers << QStringLiteral("x");
        d->loadQuestion(q);
        ModalTest::whenShown<QuestionDialog>([](QuestionDialog *dlg) {
            QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("edtBild"))->text(), QString());
            QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("edtBeschriftung"))->text(), QString());
            // A new question starts with the same size defaults, 15 and 100, that addOneOfEachKind
            // finds in the saved question.
            QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("edtGroesse"))->text(), QStringLiteral("15"));
            QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("edtLaenge"))->text(), QStringLiteral("100"));
            QCOMPARE(dlg->findChild<QTableWidget *>(QStringLiteral("lstAnswers"))->rowCount(), 0);
            QCOMPARE(dlg->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 0);
            child<QPushButton>(dlg, "Button1")->click();
        });
        // Switching to tab 1 beforehand shows that a new question returns to tab 0 and does not
        // keep the tab left open.
        d->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        window().newQuestion(QuestionKind::FreeText);
    }

    // "Bearbeiten" and "Löschen" act on the selected answer only: with the
    // selection cleared (the current row stays), nothing opens or goes.
    void answerCommandsWithoutSelection()
    {
        QuestionDialog *multi = window().questionDialog(QuestionKind::MultipleChoice);
        multi->clear();
        MultipleChoiceQuestion m;
        m.options = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};
        multi->loadQuestion(m);
        auto *list = multi->findChild<QTableWidget *>(QStringLiteral("lstAnswers"));
        // Row 1 stays current while the selection is cleared, so the command has a current row but
        // no selected one.
        list->setCurrentCell(1, 0);
        list->clearSelection();
        // The watch fails if an AnswerDialog appears; QTRY_VERIFY waits until it has either timed
        // out or run, and QVERIFY_MODAL judges the outcome.
        auto none = ModalTest::neverShown<AnswerDialog>();
        child<QPushButton>(multi, "sbEdit")->click();
        QTRY_VERIFY(none->timedOut || none->ran);
        QVERIFY_MODAL(none);
        QCOMPARE(list->rowCount(), 2);
    }

    void answerDialog()
    {
        // The same answer dialog object serves every question dialog, which is why its rightCheck
        // is checked again after a free-text use.
        AnswerDialog *a = window().answerDialog();
        // An empty answer is refused by the answer dialog itself.
        a->clear();
        a->show();
        // accept with empty text is refused: the dialog stays visible and a message is recorded.
        a->accept();
        QVERIFY(a->isVisible());
        QCOMPARE(asked().last().text, QStringLiteral("Bitte geben Sie eine Antwort ein."));
        QCOMPARE(a->focusWidget(), a->textEdit());
        a->reject();

        // rightCheck: hidden for free text, shown for choices, also after a free-text use.
        QuestionDialog *simple = window().questionDialog(QuestionKind::FreeText);
        simple->clear();
        bool hiddenForSimple = false;
        // Captured by reference; the handler runs inside newAnswer, while the local variable still
        // exists.
        ModalTest::whenShown<AnswerDialog>([&hiddenForSimple](AnswerDialog *d) {
            hiddenForSimple = d->rightCheck()->isHidden();
            answer(d, QStringLiteral("x"), false);
        });
        simple->newAnswer();
        QVERIFY(hiddenForSimple);
        QuestionDialog *multi = window().questionDialog(QuestionKind::MultipleChoice);
        multi->clear();
        MultipleChoiceQuestion m;
        m.options = {{QStringLiteral("y"), true}};
        multi->loadQuestion(m);
        // Without a selected row editAnswer would have nothing to open (see
        // answerCommandsWithoutSelection).
        multi->findChild<QTableWidget *>(QStringLiteral("lstAnswers"))->selectRow(0);
        bool shownChecked = false;
        ModalTest::whenShown<AnswerDialog>([&shownChecked](AnswerDialog *d) {
            // True only if rightCheck is visible after the free-text use, is ticked from the
            // option's right flag, and the text field holds the option text.
            shownChecked = !d->rightCheck()->isHidden() && d->rightCheck()->isChecked() && d->textEdit()->text() == QLatin1String("y");
            // Unticking and then cancelling shows that Cancel discards changes, as the row's ja
            // below proves.
            d->rightCheck()->setChecked(false);
            child<QPushButton>(d, "Button1")->click(); // Cancel keeps the row
        });
        multi->editAnswer();
        QVERIFY(shownChecked);
        QCOMPARE(multi->findChild<QTableWidget *>(QStringLiteral("lstAnswers"))->item(0, 1)->text(), QStringLiteral("ja"));
        // Delete without a question.
        multi->deleteAnswer();
        // Row 0 was still selected from the edit, so deleteAnswer removes it, leaving no rows.
        QCOMPARE(multi->findChild<QTableWidget *>(QStringLiteral("lstAnswers"))->rowCount(), 0);
    }
};

// Creates the application and runs each private slot in turn; the moc include is needed because
// the Q_OBJECT class sits in this .cpp file.
QTEST_MAIN(TestQuestionDialogs)
#include "tst_questiondialogs.moc"
