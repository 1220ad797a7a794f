/*
 * Shows the questions read from an import file so the user can choose which ones to add. It builds
 * a read-only table with one row per question and a check box in the first cell of each row, plus
 * a list of the reader's notes and a count label. Each tick fires itemChanged, which recounts the
 * ticked rows through chosen() and enables the OK button only while at least one is ticked. Once
 * exec() returns Accepted, the caller asks chosen() for the ticked row positions, which are
 * indexes into the questions vector given to the constructor.
 */
#include "importpreviewdialog.h"

#include "questionbank.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The question's text as one line, without markup, for the table.
QString plainLine(const QString &html)
{
    // Compiled once. Anything between angle brackets counts as a tag and is dropped, while
    // entities such as &amp; stay as written.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // simplified() folds line breaks and runs of whitespace into single spaces, so the caption
    // fits in one table row.
    QString s = QString(html).remove(tags).simplified();
    // A longer caption keeps 119 characters plus an ellipsis, exactly 120 in all. A 150-character
    // caption shows its first 119 characters and the ellipsis.
    if (s.size() > 120)
        s = s.left(119) + QChar(0x2026);
    return s;
}

} // namespace

ImportPreviewDialog::ImportPreviewDialog(const QString &fileName, const QString &formatName,
                                         const std::vector<std::unique_ptr<Question>> &questions, const QStringList &notes, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportPreview"));
    setWindowTitle(QStringLiteral("Fragen importieren"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("%1 (%2): Diese Fragen werden am Ende der Fragenliste angefügt.").arg(fileName, formatName), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Row i belongs to questions[i]. chosen() depends on this, because the caller indexes the same
    // vector with the rows it returns.
    m_table = new QTableWidget(int(questions.size()), 4, this);
    m_table->setObjectName(QStringLiteral("tblImport"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Art"), QStringLiteral("Antworten"), QStringLiteral("Frage")});
    m_table->verticalHeader()->hide();
    // No selection and no editing, so the check box in the first column is the only thing the user
    // can change.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(questions.size()); ++i) {
        const Question &q = *questions[size_t(i)];
        auto *number = new QTableWidgetItem(QString::number(i + 1));
        // The number cell can be checked but not selected or edited. Every row starts ticked, so
        // OK takes everything unless the user unticks rows.
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        number->setCheckState(Qt::Checked);
        m_table->setItem(i, 0, number);
        m_table->setItem(i, 1, new QTableWidgetItem(QuestionBank::kindName(q.kind())));
        const int n = q.answerCount();
        // Free-text questions count input fields and the other kinds count answers, with the
        // singular for one. Three fields gives "3 Felder", one answer gives "1 Antwort".
        const QString answers = q.kind() == QuestionKind::FreeText ? (n == 1 ? QStringLiteral("1 Feld") : QStringLiteral("%1 Felder").arg(n))
                                                                   : (n == 1 ? QStringLiteral("1 Antwort") : QStringLiteral("%1 Antworten").arg(n));
        m_table->setItem(i, 2, new QTableWidgetItem(answers));
        m_table->setItem(i, 3, new QTableWidgetItem(plainLine(q.caption)));
    }
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table, 3);

    // With no notes the heading says "keine", and the list below stays hidden.
    layout->addWidget(new QLabel(notes.isEmpty() ? QStringLiteral("Hinweise: keine") : QStringLiteral("Hinweise:"), this));
    m_notes = new QListWidget(this);
    m_notes->setObjectName(QStringLiteral("lstHinweise"));
    m_notes->addItems(notes);
    m_notes->setWordWrap(true);
    m_notes->setVisible(!notes.isEmpty());
    layout->addWidget(m_notes, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblAnzahl"));
    layout->addWidget(m_count);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Anfügen"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing a check state also emits itemChanged, so the count and the OK button follow every
    // tick.
    connect(m_table, &QTableWidget::itemChanged, this, [this] { updateCount(); });
    // The count is set once for the starting state. All rows are ticked, so OK starts enabled
    // unless the question list is empty.
    updateCount();
    resize(640, 420);
}

std::vector<int> ImportPreviewDialog::chosen() const
{
    std::vector<int> rows;
    // Rows are read top to bottom, so the result is ascending.
    for (int i = 0; i < m_table->rowCount(); ++i)
        if (m_table->item(i, 0)->checkState() == Qt::Checked)
            rows.push_back(i);
    return rows;
}

void ImportPreviewDialog::updateCount()
{
    const int n = int(chosen().size());
    m_count->setText(QStringLiteral("%1 von %2 Fragen ausgewählt").arg(n).arg(m_table->rowCount()));
    // An import of nothing cannot be confirmed: the user either ticks at least one row or cancels.
    m_ok->setEnabled(n > 0);
}
