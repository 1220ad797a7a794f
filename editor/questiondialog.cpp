/*
 * A dialog that edits one question: its caption, the field size and maximum length for a free-text
 * question, the list of answers with a right/wrong column for a choice question, the required flag
 * with its error message, a tip link and a picture address. loadQuestion copies a Question into
 * the widgets, and saveQuestion copies them back into a Question. Answers are never edited in the
 * table itself but through the shared AnswerDialog, and the cell texts are their only record until
 * saveQuestion reads them. accept closes the dialog only when checkInput passes.
 */
#include "questiondialog.h"
#include "dialogbuttons.h"
#include "linebreaks.h"
#include "placement.h"

#include "artwork.h"
#include "prompts.h"
#include "answerdialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

namespace {
// The texts of the "Richtig?" column; saveQuestion, editAnswerAt and countRightAnswers read a
// choice's state back by comparing with kYes, so any other text counts as wrong.
const QString kYes = QStringLiteral("ja");
const QString kNo = QStringLiteral("nein");

QLineEdit *namedEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    // A caption with markup or a data: picture address easily passes the
    // line edit's default limit of 32,767 characters.
    e->setMaxLength(std::numeric_limits<int>::max());
    return e;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    // The buddy's accessible name is the label text without mnemonic sign and colon; "Lin&ktipp:"
    // becomes "Linktipp".
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    return l;
}
} // namespace

QuestionDialog::QuestionDialog(QuestionKind kind, const QString &caption, QSize clientSize, AnswerDialog &answerDialog, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_answerDialog(answerDialog)
{
    setWindowTitle(caption);
    // Choice questions get a two-column answer table and no size fields; every later branch on the
    // kind goes by this value.
    const bool choice = isChoice();

    auto *panelHeader = new QLabel(caption);
    panelHeader->setObjectName(QStringLiteral("panelHeader"));
    QFont bold = panelHeader->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    panelHeader->setFont(bold);
    panelHeader->setContentsMargins(10, 6, 10, 6);
    panelHeader->setAutoFillBackground(true);
    panelHeader->setStyleSheet(QStringLiteral("QLabel { background: #1F4E79; color: white; }"));

    // Tab "Standard"
    auto *standard = new QWidget;
    standard->setObjectName(QStringLiteral("TabSheet1"));
    auto *sg = new QHBoxLayout(standard);
    sg->setContentsMargins(6, 6, 6, 6);

    auto *question = new QGroupBox(QStringLiteral("Einstellungen Frage"));
    auto *qg = new QGridLayout(question);
    qg->setContentsMargins(6, 6, 6, 6);
    qg->setVerticalSpacing(4);
    m_captionEdit = namedEdit("edtBeschriftung");
    // Wide enough to read a caption with markup.
    m_captionEdit->setMinimumWidth(350);
    auto *btHtml = new QPushButton(QStringLiteral("..."));
    btHtml->setObjectName(QStringLiteral("btHtml"));
    btHtml->setFixedWidth(28);
    btHtml->setAccessibleName(QStringLiteral("Beschriftung im HTML-Editor bearbeiten"));
    btHtml->setToolTip(btHtml->accessibleName());
    int r = 0;
    qg->addWidget(buddyLabel(QStringLiteral("B&eschriftung"), m_captionEdit), r, 0);
    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(m_captionEdit, 1);
    captionRow->addWidget(btHtml);
    qg->addLayout(captionRow, r++, 1);
    // The size edits exist only here; elsewhere m_sizeEdit is null-checked and m_lengthEdit is
    // taken to exist exactly when it does.
    if (!choice) {
        m_sizeEdit = namedEdit("edtGroesse");
        m_lengthEdit = namedEdit("edtLaenge");
        m_sizeEdit->setFixedWidth(60);
        m_lengthEdit->setFixedWidth(60);
        auto *sizes = new QHBoxLayout;
        sizes->addWidget(m_sizeEdit);
        sizes->addSpacing(12);
        sizes->addWidget(buddyLabel(QStringLiteral("&max. Länge"), m_lengthEdit));
        sizes->addWidget(m_lengthEdit);
        sizes->addStretch(1);
        qg->addWidget(buddyLabel(QStringLiteral("&Größe"), m_sizeEdit), r, 0);
        qg->addLayout(sizes, r++, 1);
    }
    m_answerList = new QTableWidget(0, choice ? 2 : 1);
    m_answerList->setObjectName(QStringLiteral("lstAnswers"));
    m_answerList->setHorizontalHeaderLabels(choice ? QStringList{QStringLiteral("Antwort"), QStringLiteral("Richtig?")}
                                                 : QStringList{QStringLiteral("Antwort")});
    m_answerList->verticalHeader()->hide();
    m_answerList->setShowGrid(true);
    m_answerList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_answerList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only, so answers change only through newAnswer and editAnswerAt, which write
    // the texts in the form saveQuestion expects.
    m_answerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves to the next control, not from cell to cell.
    m_answerList->setTabKeyNavigation(false);
    m_answerList->verticalHeader()->setDefaultSectionSize(m_answerList->fontMetrics().height() + 6);
    m_answerList->setColumnWidth(0, choice ? 170 : 220);
    if (choice)
        m_answerList->setColumnWidth(1, 60);
    m_answerList->horizontalHeader()->setStretchLastSection(true);
    auto *answersLabel = buddyLabel(choice ? QStringLiteral("&Antwortmöglichkeiten:") : QStringLiteral("&Antworten:"), m_answerList);
    qg->addWidget(answersLabel, r++, 0, 1, 2);
    qg->addWidget(m_answerList, r++, 0, 1, 2);
    auto *sbNew = new QPushButton(Artwork::icon(QStringLiteral("frage-neu")), QStringLiteral("&Neu"));
    sbNew->setObjectName(QStringLiteral("sbNew"));
    auto *sbEdit = new QPushButton(Artwork::icon(QStringLiteral("frage-bearbeiten")), QStringLiteral("&Bearbeiten"));
    sbEdit->setObjectName(QStringLiteral("sbEdit"));
    auto *sbDelete = new QPushButton(Artwork::icon(QStringLiteral("frage-loeschen")), QStringLiteral("&Löschen"));
    sbDelete->setObjectName(QStringLiteral("sbDelete"));
    // Without autoDefault these buttons don't become the default button when they get focus, so
    // Enter does not trigger them.
    for (QPushButton *b : {sbNew, sbEdit, sbDelete})
        b->setAutoDefault(false);
    btHtml->setAutoDefault(false);
    auto *answerButtons = new QHBoxLayout;
    answerButtons->addWidget(sbNew);
    answerButtons->addWidget(sbEdit);
    answerButtons->addWidget(sbDelete);
    answerButtons->addStretch(1);
    qg->addLayout(answerButtons, r++, 0, 1, 2);
    // r has passed the buttons row, so r - 2 is the table's row: for free text, caption 0, sizes
    // 1, label 2, table 3, buttons 4, r ends at 5, and row 3 takes the spare height.
    qg->setRowStretch(r - 2, 1);
    qg->setColumnStretch(1, 1);
    sg->addWidget(question, 3);

    auto *check = new QGroupBox(QStringLiteral("Überprüfung"));
    auto *cv = new QVBoxLayout(check);
    cv->setContentsMargins(6, 6, 6, 6);
    m_requiredCheck = new QCheckBox(QStringLiteral("&Pflichtfeld"));
    m_requiredCheck->setObjectName(QStringLiteral("chkPflicht"));
    cv->addWidget(m_requiredCheck);
    auto *panelCheck = new QWidget;
    panelCheck->setObjectName(QStringLiteral("panelCheck"));
    auto *pv = new QVBoxLayout(panelCheck);
    pv->setContentsMargins(0, 0, 0, 0);
    m_alertEdit = namedEdit("edtMeldung");
    auto *note =
        new QLabel(QStringLiteral("Hier können Sie die\nFehlermeldung eintragen,\ndie bei Nichteingabe erscheint.\n"
                                  "Lassen Sie dieses Feld leer,\nund es erscheint eine\nStandardfehlermeldung mit\nNamen der Frage."));
    // The note is both the edit's buddy and its accessible description, so a screen reader gives
    // the explanation with the field.
    note->setBuddy(m_alertEdit);
    m_alertEdit->setAccessibleName(QStringLiteral("Fehlermeldung"));
    m_alertEdit->setAccessibleDescription(note->text());
    pv->addWidget(m_alertEdit);
    pv->addWidget(note);
    cv->addWidget(panelCheck);
    cv->addStretch(1);
    sg->addWidget(check, 2);

    // Tab "Erweiterte Einstellungen"
    auto *advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("TabSheet2"));
    auto *af = new QFormLayout(advanced);
    af->setContentsMargins(10, 10, 10, 10);
    m_tipLinkEdit = namedEdit("edtLinkTip");
    m_pictureEdit = namedEdit("edtBild");
    af->addRow(buddyLabel(QStringLiteral("Lin&ktipp:"), m_tipLinkEdit), m_tipLinkEdit);
    af->addRow(buddyLabel(QStringLiteral("Bild-&URL:"), m_pictureEdit), m_pictureEdit);
    m_hintEdit = new QPlainTextEdit;
    m_hintEdit->setObjectName(QStringLiteral("memoHinweis"));
    auto *hintLabel = buddyLabel(QStringLiteral("Hinweistext:"), m_hintEdit);
    af->addRow(hintLabel, m_hintEdit);
    // The hint is kept with the question but not offered for editing.
    hintLabel->hide();
    m_hintEdit->hide();

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setAccessibleName(QStringLiteral("Registerkarten"));
    m_tabs->tabBar()->setAccessibleName(QStringLiteral("Registerkarten"));
    m_tabs->addTab(standard, QStringLiteral("Standard"));
    m_tabs->addTab(advanced, QStringLiteral("Erweiterte Einstellungen"));

    const DialogButtons::Row okCancel = DialogButtons::okCancel("btOk", "Button1", DialogButtons::Order::OkFirst);
    QPushButton *btOk = okCancel.ok;
    QPushButton *cancelButton = okCancel.cancel;
    QHBoxLayout *buttons = okCancel.layout;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(6);
    v->addWidget(panelHeader);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(m_tabs, 1);
    body->addLayout(buttons);
    v->addLayout(body, 1);

    // OK goes through QuestionDialog::accept, so the caption is checked first; Cancel closes at
    // once.
    connect(btOk, &QPushButton::clicked, this, &QuestionDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbNew, &QPushButton::clicked, this, &QuestionDialog::newAnswer);
    connect(sbEdit, &QPushButton::clicked, this, &QuestionDialog::editAnswer);
    connect(sbDelete, &QPushButton::clicked, this, &QuestionDialog::deleteAnswer);
    connect(m_answerList, &QTableWidget::cellDoubleClicked, this, [this](int row) { editAnswerAt(row); });
    connect(btHtml, &QPushButton::clicked, this, [this] {
        // The caption is handed over by pointer and written back only when an editor is set and
        // returns true; a missing or cancelled editor leaves it unchanged.
        QString text = m_captionEdit->text();
        if (m_htmlEditor && m_htmlEditor(this, &text))
            m_captionEdit->setText(text);
    });

    // At least clientSize, grown to the layout's size hint where that is larger, and never
    // resizable.
    setFixedSize(clientSize.expandedTo(sizeHint()));
}

void QuestionDialog::showEvent(QShowEvent *event)
{
    // Each showing starts on the Standard tab, whichever tab was open when the dialog last closed.
    m_tabs->setCurrentIndex(0);
    QDialog::showEvent(event);
    Placement::centreOnOwner(this);
    // The first keystrokes belong to the caption, not to the tab bar.
    m_captionEdit->setFocus();
}

void QuestionDialog::clear()
{
    m_captionEdit->clear();
    if (m_sizeEdit) {
        // Defaults for a new free-text question: field size 15, maximum length 100.
        m_sizeEdit->setText(QStringLiteral("15"));
        m_lengthEdit->setText(QStringLiteral("100"));
    }
    m_requiredCheck->setChecked(false);
    m_alertEdit->clear();
    m_tipLinkEdit->clear();
    m_pictureEdit->clear();
    m_hintEdit->clear();
    // With the stored hint empty, an untouched empty hint is saved as empty.
    m_hint = {};
    m_answerList->setRowCount(0);
}

void QuestionDialog::appendRow(const QString &text, bool right)
{
    // Appends at the end; the right/wrong cell is added only when the table has its second column.
    const int row = m_answerList->rowCount();
    m_answerList->insertRow(row);
    m_answerList->setItem(row, 0, new QTableWidgetItem(text));
    if (isChoice()) {
        auto *item = new QTableWidgetItem(right ? kYes : kNo);
        item->setTextAlignment(Qt::AlignCenter);
        m_answerList->setItem(row, 1, item);
    }
}

void QuestionDialog::loadQuestion(const Question &q)
{
    m_captionEdit->setText(q.caption);
    m_requiredCheck->setChecked(q.required);
    m_alertEdit->setText(q.alertText);
    m_tipLinkEdit->setText(q.tipLink);
    m_pictureEdit->setText(q.picture);
    m_hintEdit->setPlainText(LineBreaks::toWidget(q.hint));
    // Keeps the hint both as stored and as the widget shows it after line-break conversion, so
    // saveQuestion can tell whether it was touched.
    m_hint = {q.hint, m_hintEdit->toPlainText()};
    // Free-text questions are read as FreeTextQuestion, every other kind as ChoiceQuestion.
    if (q.kind() == QuestionKind::FreeText) {
        const auto &simple = static_cast<const FreeTextQuestion &>(q);
        if (m_sizeEdit) {
            m_sizeEdit->setText(simple.fieldSize);
            m_lengthEdit->setText(simple.maxLength);
        }
        for (const QString &a : simple.answers)
            appendRow(a, false);
    } else {
        for (const AnswerOption &o : static_cast<const ChoiceQuestion &>(q).options)
            appendRow(o.text, o.right);
    }
}

void QuestionDialog::saveQuestion(Question &q) const
{
    q.caption = m_captionEdit->text();
    q.required = m_requiredCheck->isChecked();
    q.alertText = m_alertEdit->text();
    q.tipLink = m_tipLinkEdit->text();
    q.picture = m_pictureEdit->text();
    const QString hint = m_hintEdit->toPlainText();
    // An unchanged hint is saved exactly as loaded, so the conversion cannot alter text the user
    // never edited; only edited text goes through LineBreaks::fromWidget.
    q.hint = hint == m_hint.shown ? m_hint.original : LineBreaks::fromWidget(hint);
    if (q.kind() == QuestionKind::FreeText) {
        auto &simple = static_cast<FreeTextQuestion &>(q);
        // Without size edits, fieldSize and maxLength keep their former values.
        if (m_sizeEdit) {
            simple.fieldSize = m_sizeEdit->text();
            simple.maxLength = m_lengthEdit->text();
        }
        // The answers are rebuilt from the rows in table order, so deleted rows vanish and new
        // ones come last.
        simple.answers.clear();
        for (int i = 0; i < m_answerList->rowCount(); ++i)
            simple.answers << m_answerList->item(i, 0)->text();
    } else {
        // Each row needs its column-1 item, which appendRow creates only in a choice dialog, so
        // the question's kind must match the dialog's.
        auto &choice = static_cast<ChoiceQuestion &>(q);
        choice.options.clear();
        for (int i = 0; i < m_answerList->rowCount(); ++i)
            choice.options.push_back({m_answerList->item(i, 0)->text(), m_answerList->item(i, 1)->text() == kYes});
    }
}

void QuestionDialog::newAnswer()
{
    m_answerDialog.clear();
    // The shared answer dialog hides its right/wrong check for free-text answers and is left with
    // it visible again, whatever the outcome.
    m_answerDialog.rightCheck()->setVisible(isChoice());
    const bool ok = m_answerDialog.exec() == QDialog::Accepted;
    m_answerDialog.rightCheck()->setVisible(true);
    if (ok)
        appendRow(m_answerDialog.textEdit()->text(), m_answerDialog.rightCheck()->isChecked());
}

void QuestionDialog::editAnswer()
{
    editAnswerAt(m_answerList->currentRow());
}

void QuestionDialog::editAnswerAt(int row)
{
    // Both a valid current row and a selection are needed: after deleteAnswer clears the
    // selection, the current row can still name a row the user didn't choose.
    if (row < 0 || row >= m_answerList->rowCount() || m_answerList->selectedItems().isEmpty())
        return;
    m_answerDialog.clear();
    m_answerDialog.textEdit()->setText(m_answerList->item(row, 0)->text());
    m_answerDialog.rightCheck()->setVisible(isChoice());
    // The check starts from the row's stored text, so "ja" shows it ticked.
    if (isChoice())
        m_answerDialog.rightCheck()->setChecked(m_answerList->item(row, 1)->text() == kYes);
    const bool ok = m_answerDialog.exec() == QDialog::Accepted;
    m_answerDialog.rightCheck()->setVisible(true);
    if (!ok)
        return;
    m_answerList->item(row, 0)->setText(m_answerDialog.textEdit()->text());
    if (isChoice())
        m_answerList->item(row, 1)->setText(m_answerDialog.rightCheck()->isChecked() ? kYes : kNo);
}

void QuestionDialog::deleteAnswer()
{
    // The same selection rule as editAnswerAt: without a selected row, Löschen does nothing.
    const int row = m_answerList->currentRow();
    if (row < 0 || m_answerList->selectedItems().isEmpty())
        return;
    m_answerList->removeRow(row);
    // The view would select the next row, and a second click would delete
    // an answer the user never chose.
    m_answerList->selectionModel()->clear();
}

int QuestionDialog::countRightAnswers() const
{
    int n = 0;
    // Counts rows whose column 1 reads kYes; the null check makes a one-column free-text table
    // count 0.
    for (int i = 0; i < m_answerList->rowCount(); ++i)
        if (m_answerList->item(i, 1) && m_answerList->item(i, 1)->text() == kYes)
            ++n;
    return n;
}

void QuestionDialog::fail(const QString &message, QWidget *focus)
{
    Prompts::message(this, QStringLiteral("Pruvex"), message);
    if (!focus)
        return;
    // Bring the field's tab to the front, so that the user sees where he types.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->isAncestorOf(focus))
            m_tabs->setCurrentIndex(i);
    }
    focus->setFocus();
}

bool QuestionDialog::checkInput()
{
    // Only the caption is required, and isEmpty lets a caption of spaces through; answers and size
    // fields are not checked.
    if (m_captionEdit->text().isEmpty()) {
        fail(QStringLiteral("Bitte geben Sie etwas im Feld \"Beschriftung\" ein."), m_captionEdit);
        return false;
    }
    return true;
}

void QuestionDialog::accept()
{
    // Otherwise the dialog stays open, with fail having shown the message and focused the field.
    if (checkInput())
        QDialog::accept();
}
