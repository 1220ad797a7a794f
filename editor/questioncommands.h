#pragma once

#include "question.h"

#include <QList>
#include <QUndoCommand>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Quiz;

// The undo steps of the question list. Each works on the quiz's list by
// position and afterwards hands the view the rows to select.
class QuestionCommand : public QUndoCommand
{
public:
    using ShowRows = std::function<void(const QList<int> &rows)>;
    QuestionCommand(Quiz &quiz, ShowRows show, const QString &text);

protected:
    // Tells the quiz's watchers and the view that the list changed.
    void changed(const QList<int> &selectRows);
    Quiz &m_quiz;

private:
    ShowRows m_show;
};

// Questions put into the list (new, duplicated, imported); undo takes them out.
class InsertQuestionsCommand : public QuestionCommand
{
public:
    // Each question with the position it takes in the list, ascending.
    using Placed = std::vector<std::pair<int, std::unique_ptr<Question>>>;
    InsertQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, Placed questions, bool selectInserted);
    void redo() override;
    void undo() override;

private:
    Placed m_questions; // held here while they are not in the list
    QList<int> m_rows;
    bool m_selectInserted;
};

// Questions taken out of the list; undo puts them back where they were.
class RemoveQuestionsCommand : public QuestionCommand
{
public:
    // rows ascending
    RemoveQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, const QList<int> &rows);
    void redo() override;
    void undo() override;

private:
    QList<int> m_rows;
    std::vector<std::unique_ptr<Question>> m_removed;
};

// A question changed in its dialog. The dialog has written into the
// question already; the step keeps the former contents.
class EditQuestionCommand : public QuestionCommand
{
public:
    EditQuestionCommand(Quiz &quiz, ShowRows show, int row, std::unique_ptr<Question> before);
    void redo() override;
    void undo() override;

private:
    void swap();
    int m_row;
    std::unique_ptr<Question> m_other; // the contents not in the list
    bool m_done = true;
};

// The questions put in another order (up, down, drag and drop).
class ReorderQuestionsCommand : public QuestionCommand
{
public:
    // order[i]: the former position of the question that goes to position i.
    ReorderQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, std::vector<int> order, const QList<int> &rowsBefore,
                            const QList<int> &rowsAfter);
    void redo() override;
    void undo() override;

private:
    std::vector<int> m_order;
    QList<int> m_rowsBefore, m_rowsAfter;
};
