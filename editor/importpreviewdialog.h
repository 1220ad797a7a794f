#pragma once

#include "question.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QTableWidget;
class QListWidget;
class QLabel;

// Shows what an import will add before anything is added: one row per
// question (kind, number of answers, text), each with a check box, and every
// note of the reader. OK takes the ticked questions.
class ImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ImportPreviewDialog(const QString &fileName, const QString &formatName, const std::vector<std::unique_ptr<Question>> &questions,
                        const QStringList &notes, QWidget *parent = nullptr);

    // The positions of the ticked questions, in order.
    std::vector<int> chosen() const;

private:
    void updateCount();

    QTableWidget *m_table;
    QListWidget *m_notes;
    QLabel *m_count;
    class QPushButton *m_ok;
};
