// "Fragen importieren …" and "Fragen exportieren …" on the real main window:
// the preview shows the questions and the notes, Cancel adds nothing, OK
// appends the ticked questions, a file that cannot be read is reported, and
// the export writes the chosen format.

#include "../testfiles.h"
#include "importpreviewdialog.h"
#include "mainwindowfixture.h"
#include "modaltest.h"
#include "paths.h"
#include "prompts.h"
#include "quiz.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

const QByteArray kGift = "::Eins::Hauptstadt? {=Berlin ~Bonn ~Hamburg}\n\n"
                         "::Zwei::Ordne zu {=Hund -> bellt =Katze -> miaut}\n\n"
                         "::Drei::Nenne eine Primzahl unter 4. {=2 =3}\n";

} // namespace

// Each test gets a fresh main window; files to import are written into m_files, and their paths
// are given to the file prompt through Prompts::setNextAnswer.
class TestQuestionImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }
    void init() { m_window = MainWindowFixture::open(); }
    void cleanup()
    {
        const QStringList problems = MainWindowFixture::close(m_window);
        // Joins all reported problems into the failure message, so every one of them is visible.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void previewShowsQuestionsAndNotes_data();
    void previewShowsQuestionsAndNotes();
    void unreadableFileIsReported();
    void exportWritesTheChosenFormat();

private:
    // Returns the first Quiz child of the window and dereferences it.
    Quiz &quiz() { return *m_window->findChild<Quiz *>(); }
    QTableWidget *questionList() { return m_window->findChild<QTableWidget *>(QStringLiteral("itemList")); }
    void trigger(const char *action) { m_window->findChild<QAction *>(QLatin1String(action))->trigger(); }
    // Writes the bytes under m_files and returns the full path, which the tests then queue as the
    // answer to the file prompt.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        TestFiles::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_userDir;
    // Kept apart from m_userDir, so the imported and exported files never mix with user data.
    QTemporaryDir m_files;
    std::unique_ptr<MainWindow> m_window;
};

void TestQuestionImport::previewShowsQuestionsAndNotes_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("untickFirst");
    QTest::addColumn<QStringList>("added"); // captions appended to the list
    QTest::newRow("cancel adds nothing") << false << false << QStringList();
    QTest::newRow("OK appends all") << true << false
                                    << QStringList{QStringLiteral("Hauptstadt?"), QStringLiteral("Nenne eine Primzahl unter 4.")};
    // With the first row unticked, only the third GIFT question remains to be appended.
    QTest::newRow("OK appends the ticked ones") << true << true << QStringList{QStringLiteral("Nenne eine Primzahl unter 4.")};
}

void TestQuestionImport::previewShowsQuestionsAndNotes()
{
    QFETCH(bool, accept);
    QFETCH(bool, untickFirst);
    QFETCH(QStringList, added);
    const int before = quiz().questions().count();
    QStringList captions;
    for (const auto &q : quiz().questions())
        captions << q->caption;

    // The path answers the open-file prompt that the import action asks.
    Prompts::setNextAnswer(file(QStringLiteral("bank.gift"), kGift));
    // Captured by reference; the handler runs while trigger is still inside the import.
    auto run = ModalTest::whenShown<ImportPreviewDialog>([&](ImportPreviewDialog *d) {
        auto *table = child<QTableWidget>(d, "tblImport");
        // Two rows, not three, because the matching question is not offered.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Single Choice"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("3 Antworten"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Freitext"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Nenne eine Primzahl unter 4."));
        auto *notes = child<QListWidget>(d, "lstHinweise");
        QCOMPARE(notes->count(), 2);
        QCOMPARE(notes->item(0)->text(), QStringLiteral("Frage 2 (Zeile 3, Zuordnung) wurde übersprungen."));
        // Only the start of the second note is compared, since the rest of its text is not fixed
        // by this test.
        QVERIFY(notes->item(1)->text().startsWith(QStringLiteral("Frage 3 (Zeile 5): Weitere akzeptierte Antworten")));
        if (untickFirst) {
            table->item(0, 0)->setCheckState(Qt::Unchecked);
            // Unticking a row updates the count label at once, before the dialog is closed.
            QCOMPARE(child<QLabel>(d, "lblAnzahl")->text(), QStringLiteral("1 von 2 Fragen ausgewählt"));
        }
        if (accept)
            d->accept();
        else
            d->reject();
    });
    trigger("actImportQuestions");
    QVERIFY_MODAL(run);

    QCOMPARE(quiz().questions().count(), before + added.size());
    QStringList now;
    for (const auto &q : quiz().questions())
        now << q->caption;
    // New questions go after the existing ones, in file order.
    QCOMPARE(now, captions + added);
    QCOMPARE(questionList()->rowCount(), now.size());

    // An import is one step: "Rückgängig" takes all of it back.
    if (!added.isEmpty()) {
        // A single undo step must remove every appended question.
        m_window->undoStack()->undo();
        QCOMPARE(quiz().questions().count(), before);
    }
}

void TestQuestionImport::unreadableFileIsReported()
{
    const int before = quiz().questions().count();
    Prompts::setNextAnswer(file(QStringLiteral("kaputt.xml"), "<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"essay\">\n</quiz>\n"));
    auto run = ModalTest::neverShown<ImportPreviewDialog>();
    // The second queued answer is for the error message, after the file path has answered the open
    // prompt.
    Prompts::setNextAnswer(QVariant::fromValue(Prompts::Ok));
    trigger("actImportQuestions");
    QVERIFY_MODAL(run);
    const QList<Prompts::Asked> asked = Prompts::asked();
    // Exactly two prompts are expected: the file prompt and the message reporting the error.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].kind, QStringLiteral("message"));
    QVERIFY2(asked[1].text.contains(QStringLiteral("Zeile 4:")), qPrintable(asked[1].text));
    QCOMPARE(quiz().questions().count(), before);
    // The watch for the preview ends before the next test opens one.
    QTRY_VERIFY_WITH_TIMEOUT(run->timedOut, 5000);
}

void TestQuestionImport::exportWritesTheChosenFormat()
{
    Prompts::setNextAnswer(file(QStringLiteral("bank.gift"), kGift));
    // Imports all questions first, so the export has something to write.
    auto run = ModalTest::whenShown<ImportPreviewDialog>([](ImportPreviewDialog *d) { d->accept(); });
    trigger("actImportQuestions");
    QVERIFY_MODAL(run);

    const QString gift = m_files.filePath(QStringLiteral("aus.gift"));
    Prompts::setNextAnswer(gift);
    trigger("actExportQuestions");
    const QByteArray giftText = TestFiles::readFile(gift);
    // The GIFT export marks the text with [html] and puts each answer on its own tab-indented
    // line.
    QVERIFY2(giftText.contains("::Eins::[html]Hauptstadt? {\n\t=Berlin\n\t~Bonn\n\t~Hamburg\n}"), giftText.constData());

    const QString xml = m_files.filePath(QStringLiteral("aus"));
    Prompts::setNextAnswer(xml);
    trigger("actExportQuestions");
    // A name without an extension is written as XML under that name plus .xml.
    QVERIFY(TestFiles::readFile(xml + QStringLiteral(".xml")).contains("<question type=\"shortanswer\">"));
}

QTEST_MAIN(TestQuestionImport)
#include "tst_questionimport.moc"
