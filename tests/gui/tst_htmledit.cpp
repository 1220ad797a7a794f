/*
 * Tests the HTML editor dialog by driving it from inside its own modal loop. Each test first
 * registers a callback with ModalTest::whenShown. It then calls HtmlEditorDialog::editText, or
 * clicks a window button that opens the editor, and that call returns only after the callback has
 * closed the dialog. Prompts runs in test mode: answers are queued with setNextAnswer before the
 * action that asks, and the questions asked are read back through Prompts::asked(). The tests then
 * check both the edited text and the question that decided whether it was applied.
 */
#include "embeddedview.h"
#include "modaltest.h"
#include "mainwindow.h"
#include "paths.h"
#include "prompts.h"
#include "quiz.h"
#include "htmleditordialog.h"
#include "freetextquestiondialog.h"
#include "multiplechoicequestiondialog.h"
#include "singlechoicequestiondialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// Runs fn once the HTML editor is up as the modal window.
void whenEditorShown(std::function<void(HtmlEditorDialog *)> fn)
{
    ModalTest::whenShown<HtmlEditorDialog>(std::move(fn));
}

// Looks a QAction up among the editor's children by object name, so tests can trigger toolbar and
// menu commands the way a click would.
QAction *action(HtmlEditorDialog *e, const char *name)
{
    return e->findChild<QAction *>(QLatin1String(name));
}
} // namespace

class TestHtmlEdit : public QObject
{
    Q_OBJECT

private:
    // Gives the test its own user data folder; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_userDir;

private slots:
    void initTestCase()
    {
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }

    // Clearing the recorded prompts before each test lets asked().at(0) and last() refer only to
    // this test's questions.
    void init() { Prompts::clearAsked(); }
    void cleanup() { QVERIFY_PROMPTS(); }

    void boldRoundTrip()
    {
        QString text = QStringLiteral("Hallo Welt");
        // The callback has to be registered before editText, because editText does not return
        // until the dialog is closed.
        whenEditorShown([](HtmlEditorDialog *e) {
            QVERIFY(e->view()->execCommand(QStringLiteral("SelectAll")));
            action(e, "actBold")->trigger();
            // The answer is queued before actExit because exiting asks whether to apply the input;
            // Yes makes editText return true and write the HTML back into text.
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        QVERIFY(HtmlEditorDialog::editText(nullptr, &text));
        QCOMPARE(text, QStringLiteral("<b>Hallo Welt</b>"));
        QCOMPARE(Prompts::asked().last().text, QStringLiteral("Soll die Eingabe übernommen werden?"));
    }

    void noOnClosingKeepsTheField()
    {
        QString text = QStringLiteral("<i>bleibt</i>");
        whenEditorShown([](HtmlEditorDialog *e) {
            e->view()->execCommand(QStringLiteral("SelectAll"));
            action(e, "actBold")->trigger();
            // No to the same apply question makes editText return false and leaves the caller's
            // string untouched, even though the content was made bold.
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
            e->close(); // the close box asks the same
        });
        QVERIFY(!HtmlEditorDialog::editText(nullptr, &text));
        QCOMPARE(text, QStringLiteral("<i>bleibt</i>"));
        QCOMPARE(Prompts::asked().last().text, QStringLiteral("Soll die Eingabe übernommen werden?"));
    }

    void newAsksFirst()
    {
        QString text = QStringLiteral("Inhalt");
        QString afterNo;
        whenEditorShown([&afterNo](HtmlEditorDialog *e) {
            // The first clearText asks whether to delete the existing input; answering No must
            // leave the content as it was, which afterNo records.
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
            e->clearText();
            afterNo = e->html();
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            e->clearText();
            // Still editable after "Neu".
            e->view()->execCommand(QStringLiteral("SelectAll"));
            // InsertText replaces the selected content, so the final HTML is just the inserted
            // word.
            e->view()->execCommand(QStringLiteral("InsertText"), false, QStringLiteral("neu"));
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        QVERIFY(HtmlEditorDialog::editText(nullptr, &text));
        QCOMPARE(afterNo, QStringLiteral("Inhalt"));
        // The delete question is the first prompt, ahead of the apply question asked on exit.
        QCOMPARE(Prompts::asked().at(0).text, QStringLiteral("Wollen Sie die bestehende Eingabe löschen?"));
        QCOMPARE(text, QStringLiteral("neu"));
    }

    void wholeDocumentComesBackAsBody()
    {
        // A full HTML document goes in; on Yes only the inner markup of the body comes back, with
        // head and title dropped.
        QString text = QStringLiteral("<html><head><title>T</title></head><body><p>Nur der Body</p></body></html>");
        whenEditorShown([](HtmlEditorDialog *e) {
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        QVERIFY(HtmlEditorDialog::editText(nullptr, &text));
        QCOMPARE(text, QStringLiteral("<p>Nur der Body</p>"));
    }

    void fontSizeAndColor()
    {
        QString text = QStringLiteral("Text");
        QVariant before, after;
        whenEditorShown([&before, &after](HtmlEditorDialog *e) {
            e->view()->execCommand(QStringLiteral("SelectAll"));
            // The selection's FontSize value is read before and after increaseFontSize; the test
            // expects exactly one step up.
            before = e->view()->queryCommandValue(QStringLiteral("FontSize"));
            e->increaseFontSize();
            after = e->view()->queryCommandValue(QStringLiteral("FontSize"));
            // The colour chooser takes its answer from the queue as a QColor, so red is picked
            // without a dialog.
            Prompts::setNextAnswer(QColor(255, 0, 0));
            e->chooseFontColor();
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        QVERIFY(HtmlEditorDialog::editText(nullptr, &text));
        QCOMPARE(after.toInt(), before.toInt() + 1);
        // Either form of the red colour is accepted, a font colour attribute or a CSS rgb value,
        // and the text is printed if neither is found.
        QVERIFY2(text.contains(QStringLiteral("color=\"#ff0000\"")) || text.contains(QStringLiteral("rgb(255, 0, 0)")), qPrintable(text));
    }

    void memoButtonAndQuestionCaption()
    {
        MainWindow w;
        // Prompts raised during start-up are cleared so that only the editor's questions are
        // counted afterwards.
        w.startUp(QString(), false);
        Prompts::clearAsked();
        w.quiz().setText(SettingKey::memoEinleitung, QStringLiteral("Willkommen"));
        whenEditorShown([](HtmlEditorDialog *e) {
            e->view()->execCommand(QStringLiteral("SelectAll"));
            action(e, "actBold")->trigger();
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        // This button opens the editor on the introduction memo; on Yes the bold markup is stored
        // in the quiz setting.
        w.findChild<QPushButton *>(QStringLiteral("btHtmlEinleitungstext"))->click();
        QCOMPARE(w.quiz().text(SettingKey::memoEinleitung), QStringLiteral("<b>Willkommen</b>"));

        // A caption formatted in the editor keeps its markup through the page:
        // the hidden field carries it escaped, the question rows unchanged.
        QuestionDialog *d = w.questionDialog(QuestionKind::FreeText);
        // The free-text question dialog is cleared first so the caption set next is the only
        // content the editor receives.
        d->clear();
        d->findChild<QLineEdit *>(QStringLiteral("edtBeschriftung"))->setText(QStringLiteral("Farbe"));
        whenEditorShown([](HtmlEditorDialog *e) {
            e->view()->execCommand(QStringLiteral("SelectAll"));
            Prompts::setNextAnswer(QColor(0, 0x80, 0));
            e->chooseFontColor();
            Prompts::setNextAnswer(QVariant::fromValue(Prompts::Yes));
            action(e, "actExit")->trigger();
        });
        // The HTML button opens the editor on the caption field and, after Yes, puts the coloured
        // markup back into the line edit.
        d->findChild<QPushButton *>(QStringLiteral("btHtml"))->click();
        const QString caption = d->findChild<QLineEdit *>(QStringLiteral("edtBeschriftung"))->text();
        // A quote in the caption shows that the colour markup with its attribute value came back.
        QVERIFY2(caption.contains(QLatin1Char('"')), qPrintable(caption));
        auto q = std::make_unique<FreeTextQuestion>();
        d->saveQuestion(*q);
        w.quiz().questions().append(std::move(q));
        QVERIFY(w.generateHtml());
        const QString page = w.pageText();
        QVERIFY(page.contains(QStringLiteral("<td class=\"link\"><b>") + caption + QStringLiteral("</b><br>")));
        // In the hidden field the same caption appears HTML-escaped inside the value attribute,
        // while the link cell holds it as raw markup.
        QVERIFY(page.contains(QStringLiteral("name=\"beschrFrage0\" value=\"") + caption.toHtmlEscaped() + QStringLiteral("\">")));
        // No answers the save question that closing the window asks for the changed quiz.
        Prompts::setNextAnswer(QVariant::fromValue(Prompts::No));
        w.close();
    }
};

QTEST_MAIN(TestHtmlEdit)
#include "tst_htmledit.moc"
