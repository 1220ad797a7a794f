// Every window read as a screen reader and a keyboard user meet it: each tab
// stop has a name of its own, combo boxes are named by their label, Tab
// leaves lists, and every page of the main window scrolls instead of cutting
// its controls off.

#include "mainwindowfixture.h"
#include "modaltest.h"
#include "aboutbox.h"
#include "advancedsettingsdialog.h"
#include "answerdialog.h"
#include "colorbutton.h"
#include "embeddedview.h"
#include "formmailermanager.h"
#include "htmleditordialog.h"
#include "paths.h"
#include "previewwindow.h"
#include "projectpropertiesdialog.h"
#include "questiondialog.h"
#include "quiz.h"
#include "updatewindow.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QScrollBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Asks Qt's accessibility layer for the widget's name and trims it, so a name made only of blanks
// counts as empty. A widget without an accessibility interface gets an empty string, and
// nameProblems then reports it as unnamed.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// Builds the label that problem messages use, the class name followed by the quoted object name,
// for example QLineEdit "edtURL". nameProblems also stores this label as the value in its map of
// names already seen.
QString describe(QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The tab stops of one window, hidden ones included (a check box shows them),
// and what is wrong with their names.
QStringList nameProblems(QWidget *window)
{
    // The problems are collected as text so that one run reports every fault in the window, not
    // just the first.
    QStringList problems;
    // Maps each name to the first widget that carried it, so a later duplicate can be reported
    // together with both widgets.
    QMap<QString, QString> seen;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Skips widgets that belong to another top-level window (a dialog parented to this one),
        // widgets that Tab never reaches, and widgets whose focus proxy takes the focus in their
        // place, since the proxy is checked on its own.
        if (w->window() != window || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // The line edit of an editable combo box is reached through the box.
        if (qobject_cast<QComboBox *>(w->parentWidget()) && qobject_cast<QLineEdit *>(w))
            continue;
        // The name is read only for widgets that Tab can actually reach.
        const QString name = accessibleName(w);
        // An unnamed widget is not checked further, because neither a value comparison nor the
        // duplicate check means anything for an empty name.
        if (name.isEmpty()) {
            problems << QStringLiteral("no name: ") + describe(w);
            continue;
        }
        // A combo box whose name matches its current text is announced by a value that changes
        // with the selection, not by its label.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (name == combo->currentText().trimmed())
                problems << QStringLiteral("named by its value: %1 (%2)").arg(describe(w), name);
        }
        // Two tab stops with one name cannot be told apart by ear. Only the first holder of a name
        // is stored, so a third widget with that name is also reported against the first.
        if (seen.contains(name))
            problems << QStringLiteral("\"%1\" names %2 and %3").arg(name, seen.value(name), describe(w));
        else
            seen.insert(name, describe(w));
    }
    return problems;
}

// The smallest size a layout gives the widget when there is room enough:
// its own minimum where set, else its hint as its size policy reads it.
QSize smallestSize(QWidget *w)
{
    // Both size hints are read once and passed to pick for each axis.
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    const QSizePolicy policy = w->sizePolicy();
    // Works one axis at a time. An explicit minimum wins. An Ignored policy needs nothing. A
    // policy that may shrink needs only the minimum size hint, and any other policy needs the full
    // hint. Example: hint 80 and minimum hint 60 give 60 under Preferred (which includes
    // ShrinkFlag) and 80 under Minimum or Fixed.
    auto pick = [](int explicitMin, QSizePolicy::Policy p, int h, int mh) {
        if (explicitMin > 0)
            return explicitMin;
        if (p == QSizePolicy::Ignored)
            return 0;
        return (p & QSizePolicy::ShrinkFlag) ? mh : h;
    };
    QSize s(pick(w->minimumWidth(), policy.horizontalPolicy(), hint.width(), minHint.width()),
            pick(w->minimumHeight(), policy.verticalPolicy(), hint.height(), minHint.height()));
    // The maximum size caps the value and the minimum size raises it, in that order, so an
    // explicit minimum wins even over a smaller maximum.
    return s.boundedTo(w->maximumSize()).expandedTo(w->minimumSize());
}

} // namespace

// Each test gets a fresh main window from init and hands it back in cleanup. Any prompt that is
// still pending when the window closes fails the test.
class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    // The user data directory lives only as long as the test object, so nothing the windows save
    // outlives the run.
    QTemporaryDir m_userDir;
    std::unique_ptr<MainWindow> m_window;

    // Looks up a named child of the main window that is open at the moment; each test opens a new
    // one.
    template <typename T> T *control(const char *name) { return child<T>(m_window.get(), name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_userDir.isValid());
        // Set before any window opens, so that every file the program reads or writes for its user
        // lies in the temporary directory.
        Paths::setUserDataPath(m_userDir.path());
        Prompts::setTestMode(true);
    }
    // A new main window per test, so state such as a selection or a quiz setting never carries
    // over into the next test.
    void init() { m_window = MainWindowFixture::open(); }
    void cleanup()
    {
        // Closing returns the prompts it met; the macro fails the test if there were any.
        const QStringList problems = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(problems);
    }

    // ---- Names ----

    void everyWindowNamesItsControls_data()
    {
        QTest::addColumn<QString>("window");
        // Each row is named after the window it checks. The main window has its own row because it
        // is checked without being shown by walk.
        for (const char *w : {"main window", "Einfache Frage", "Multiple Choice Frage", "Single Choice Frage", "Antwort eingeben", "Vorschau",
                              "Info", "HTML-Editor", "Updateinformationen", "FormMailer-Vorlagen", "Formulareigenschaften",
                              "Erweiterte Formulareinstellungen"})
            QTest::newRow(w) << QString::fromUtf8(w);
    }
    void everyWindowNamesItsControls()
    {
        QFETCH(QString, window);
        MainWindow &main = *m_window;
        QStringList problems;
        // Each branch sets problems exactly once, and the check at the end reads it after the
        // window built in that branch is gone.
        auto walk = [&](QWidget *w) {
            // Shown, so that the browser views have made their inner widgets.
            w->show();
            // The 50 ms let the event loop run, so widgets created on show exist before the walk.
            QTest::qWait(50);
            problems = nameProblems(w);
        };
        if (window == QLatin1String("main window")) {
            // The fixture's window is checked as it stands.
            problems = nameProblems(&main);
        } else if (window == QLatin1String("Einfache Frage")) {
            walk(main.questionDialog(QuestionKind::FreeText));
        } else if (window == QLatin1String("Multiple Choice Frage")) {
            walk(main.questionDialog(QuestionKind::MultipleChoice));
        } else if (window == QLatin1String("Single Choice Frage")) {
            walk(main.questionDialog(QuestionKind::SingleChoice));
        } else if (window == QLatin1String("Antwort eingeben")) {
            walk(main.answerDialog());
        } else if (window == QLatin1String("Vorschau")) {
            walk(main.previewWindow());
        } else if (window == QLatin1String("Info")) {
            walk(main.aboutBox());
        } else if (window == QLatin1String("HTML-Editor")) {
            // The editor as its users get it, with its text loaded.
            auto run = ModalTest::whenShown<HtmlEditorDialog>([&](HtmlEditorDialog *d) {
                // Waits 200 ms for the loaded text to build the browser's inner widgets before the
                // tab stops are read.
                QTest::qWait(200);
                problems = nameProblems(d);
                auto *view = child<EmbeddedView>(d, "Web");
                // The text area is reached through the focus proxy of the web view, so the proxy
                // must exist and take Tab focus.
                QWidget *text = view->webView()->focusProxy();
                if (!text || !(text->focusPolicy() & Qt::TabFocus))
                    problems << QStringLiteral("the HTML text takes no focus");
                // Rejecting ends editText. QVERIFY_MODAL then confirms that the callback really
                // ran.
                d->done(QDialog::Rejected);
            });
            QString text = QStringLiteral("<p>Hallo</p>");
            HtmlEditorDialog::editText(&main, &text);
            QVERIFY_MODAL(run);
            // Resets the prompt test state after the rejected editor has closed, before the
            // verdict below.
            Prompts::resetTestState();
        } else if (window == QLatin1String("Updateinformationen")) {
            // The windows of the last four branches live on the stack only for their branch;
            // problems has been copied out by then.
            UpdateWindow w(&main);
            walk(&w);
        } else if (window == QLatin1String("FormMailer-Vorlagen")) {
            FormMailerManager w(&main);
            walk(&w);
        } else if (window == QLatin1String("Formulareigenschaften")) {
            ProjectPropertiesDialog w(main.quiz(), &main);
            walk(&w);
        } else {
            AdvancedSettingsDialog w(&main);
            walk(&w);
        }
        // Every problem goes on its own line of the failure message.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // ---- Keyboard ----

    // Tab leaves a list instead of walking its cells, and reaches the colour
    // buttons.
    void tabLeavesListsAndReachesColors()
    {
        // Two questions give the list rows to walk, so Tab has cells it could stay in.
        m_window->quiz().questions().append(createQuestion(QuestionKind::FreeText));
        m_window->quiz().questions().append(createQuestion(QuestionKind::FreeText));
        m_window->refreshItemList();
        // Without an active window Qt tracks no focus widget, and the focus checks below would
        // fail for that reason alone.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *list = control<QTableWidget>("itemList");
        list->setFocus();
        // A selected row gives the list a current cell, where Tab could move to the next cell
        // instead of leaving.
        list->selectRow(0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != list, "Tab stayed in the question list");

        auto *tabs = control<QTabWidget>("PageControl1");
        // The colour fields sit on page ts1, which must be current for its widgets to take focus.
        tabs->setCurrentWidget(control<QWidget>("ts1"));
        QLineEdit *edit = control<QLineEdit>("edtHGColor");
        edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QTest::keyClick(edit, Qt::Key_Tab);
        // Tab from the background colour field must land on the colour button named cboBGColor.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(control<ColorButton>("cboBGColor")));
        // Back on the first page, so the dialog part below starts from the same page as other
        // tests.
        tabs->setCurrentIndex(0);

        // Failures are gathered here instead of using QVERIFY inside the callback. A QVERIFY would
        // return before done() and leave the dialog's modal loop running.
        QStringList dialogProblems;
        auto run = ModalTest::whenShown<QuestionDialog>([&](QuestionDialog *d) {
            auto *answers = child<QTableWidget>(d, "lstAnswers");
            // Two rows, each with "a" in the text column and "nein" in the second column, give Tab
            // cells to walk inside the answer list.
            answers->setRowCount(2);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    answers->setItem(r, c, new QTableWidgetItem(c ? QStringLiteral("nein") : QStringLiteral("a")));
            QApplication::setActiveWindow(d);
            if (!QTest::qWaitForWindowActive(d))
                dialogProblems << QStringLiteral("the dialog did not become active");
            answers->setFocus();
            answers->setCurrentCell(0, 0);
            if (QApplication::focusWidget() != answers)
                dialogProblems << QStringLiteral("the answer list took no focus");
            QTest::keyClick(answers, Qt::Key_Tab);
            if (QApplication::focusWidget() == answers)
                dialogProblems << QStringLiteral("Tab stayed in the answer list");
            d->done(QDialog::Rejected);
        });
        // Opens the question dialog modally; the callback above runs once it is shown.
        m_window->newQuestion(QuestionKind::MultipleChoice);
        QVERIFY_MODAL(run);
        QVERIFY2(dialogProblems.isEmpty(), qPrintable(dialogProblems.join(QStringLiteral("; "))));
    }

    // ---- Scrolling ----

    // At the start size, and with fonts half as large again as at 96 dpi,
    // no page squeezes a control below the size it needs: what does not fit
    // scrolls.
    void everyPageScrolls_data()
    {
        // The factor multiplies the point size of the application font; 1.0 keeps the start font.
        QTest::addColumn<qreal>("fontScale");
        QTest::newRow("start size") << 1.0;
        QTest::newRow("scale 1.5") << 1.5;
    }
    void everyPageScrolls()
    {
        QFETCH(qreal, fontScale);
        // The old font is kept so that it can be restored before the verdict.
        const QFont before = QApplication::font();
        QFont big = before;
        big.setPointSizeF(before.pointSizeF() * fontScale);
        QApplication::setFont(big);
        // The window is built anew, with the larger font.
        const QStringList closing = MainWindowFixture::close(m_window);
        QVERIFY_PROMPTS_EMPTY(closing);
        m_window = MainWindowFixture::open();
        // Every group shown that a check box can show.
        Quiz &quiz = m_window->quiz();
        quiz.setFlag(SettingKey::chkShowAdress, true);
        quiz.setFlag(SettingKey::cboStandardButton, false);
        quiz.setFlag(SettingKey::cboStandardFeld, false);
        quiz.setFlag(SettingKey::chkPrintButton, true);
        // The start size is 668 by 427 for the content, plus whatever height the menu bar takes
        // with the current font.
        const QSize start(668, 427 + m_window->menuBar()->height());
        m_window->resize(start);
        QTest::qWait(30);
        // The window can be as small as its start size: its pages scroll.
        QCOMPARE(m_window->size(), start);
        auto *tabs = control<QTabWidget>("PageControl1");
        QStringList problems;
        for (int i = 0; i < tabs->count(); ++i) {
            const QString name = tabs->widget(i)->objectName();
            // These two pages are excluded because their contents scroll by themselves.
            if (name == QLatin1String("tsHTML") || name == QLatin1String("tsVorschau"))
                continue; // a text and a browser that scroll themselves
            tabs->setCurrentIndex(i);
            // Switching pages needs a pass of the event loop before the layout has given the new
            // page's widgets their sizes.
            QTest::qWait(30);
            QWidget *page = tabs->currentWidget();
            for (QWidget *w : page->findChildren<QWidget *>()) {
                // Parts of compound controls and of scrolling views size themselves.
                QWidget *parent = w->parentWidget();
                // Hidden widgets are skipped, and so are scroll bars and the inner parts of scroll
                // areas, combo boxes and spin boxes, which their owners size themselves.
                if (!w->isVisible() || qobject_cast<QScrollBar *>(w) || parent->inherits("QAbstractScrollArea") || parent->inherits("QComboBox")
                    || parent->inherits("QAbstractSpinBox"))
                    continue;
                // The need is measured per widget, against the size the layout actually gave it.
                QSize needed = smallestSize(w);
                // A word-wrapping label needs the height it takes for its current width, not the
                // one-line height of its size hint.
                if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap())
                    needed.setHeight(l->heightForWidth(w->width()));
                // A widget shorter or narrower than it needs is reported with its page, its size
                // and its need, for example "Seite: QLabel "x" is 100x12, needs 100x16".
                if (w->height() < needed.height() || w->width() < needed.width())
                    problems << QStringLiteral("%1: %2 is %3x%4, needs %5x%6")
                                    .arg(tabs->tabText(i), describe(w))
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(needed.width())
                                    .arg(needed.height());
            }
        }
        tabs->setCurrentIndex(0);
        // The font is restored before the verdict, because a failing QVERIFY2 returns at once and
        // would leave the larger font for the next row.
        QApplication::setFont(before);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }
};

// Creates the application object that the widgets need and runs the private slots in order.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
