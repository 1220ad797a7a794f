/*
 * Undo steps for the quiz's question list. Each command changes m_quiz.questions() by position,
 * then calls changed(), which tells the quiz and hands the view the rows to select. A question
 * that is out of the list is owned by the command that took it out and moves back in on redo or
 * undo. Insert and remove walk positions in opposite orders so that each index stays valid while
 * the list shifts. Edit swaps a whole question object, and reorder applies a permutation and then
 * its inverse.
 */
#include "questioncommands.h"

#include "quiz.h"

QuestionCommand::QuestionCommand(Quiz &quiz, ShowRows show, const QString &text)
    : m_quiz(quiz)
    , m_show(std::move(show))
{
    setText(text);
}

void QuestionCommand::changed(const QList<int> &selectRows)
{
    // The quiz's watchers hear of the change before the view selects rows; an empty m_show skips
    // the selection.
    m_quiz.notifyQuestionsChanged();
    if (m_show)
        m_show(selectRows);
}

InsertQuestionsCommand::InsertQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, Placed questions, bool selectInserted)
    : QuestionCommand(quiz, std::move(show), text)
    , m_questions(std::move(questions))
    , m_selectInserted(selectInserted)
{
    // The positions are kept apart, because redo moves the questions out of the pairs while their
    // positions stay.
    for (const auto &p : m_questions)
        m_rows << p.first;
}

void InsertQuestionsCommand::redo()
{
    // Ascending, so that each lands at its own final position.
    for (auto &p : m_questions)
        m_quiz.questions().insert(p.first, std::move(p.second));
    changed(m_selectInserted ? m_rows : QList<int>());
}

void InsertQuestionsCommand::undo()
{
    // Highest position first, so the lower positions still name the same questions; each question
    // goes back into its own pair for the next redo.
    for (auto it = m_questions.rbegin(); it != m_questions.rend(); ++it)
        it->second = m_quiz.questions().take(it->first);
    changed({});
}

RemoveQuestionsCommand::RemoveQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, const QList<int> &rows)
    : QuestionCommand(quiz, std::move(show), text)
    , m_rows(rows)
{
}

void RemoveQuestionsCommand::redo()
{
    m_removed.clear();
    m_removed.resize(static_cast<size_t>(m_rows.size()));
    // Taken from the highest row down and stored at i to match m_rows[i]; for rows {1,3}, row 3
    // goes first, then row 1.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        m_removed[size_t(i)] = m_quiz.questions().take(m_rows[i]);
    changed({});
}

void RemoveQuestionsCommand::undo()
{
    // Ascending, so for rows {1,3} inserting at 1 and then at 3 puts both back where they were.
    for (int i = 0; i < m_rows.size(); ++i)
        m_quiz.questions().insert(m_rows[i], std::move(m_removed[size_t(i)]));
    m_removed.clear();
    changed(m_rows);
}

EditQuestionCommand::EditQuestionCommand(Quiz &quiz, ShowRows show, int row, std::unique_ptr<Question> before)
    : QuestionCommand(quiz, std::move(show), QStringLiteral("Frage bearbeiten"))
    , m_row(row)
    , m_other(std::move(before))
{
}

void EditQuestionCommand::swap()
{
    // replace hands back the question it displaced, so m_other alternates between the old and the
    // new contents.
    m_other = m_quiz.questions().replace(m_row, std::move(m_other));
    changed({m_row});
}

void EditQuestionCommand::redo()
{
    // The undo stack runs redo once on push, and the list already holds the edited question; only
    // later redos swap.
    if (m_done) {
        m_done = false; // pushed after the dialog wrote the question
        return;
    }
    swap();
}

void EditQuestionCommand::undo()
{
    swap();
}

ReorderQuestionsCommand::ReorderQuestionsCommand(Quiz &quiz, ShowRows show, const QString &text, std::vector<int> order,
                                                 const QList<int> &rowsBefore, const QList<int> &rowsAfter)
    : QuestionCommand(quiz, std::move(show), text)
    , m_order(std::move(order))
    , m_rowsBefore(rowsBefore)
    , m_rowsAfter(rowsAfter)
{
}

void ReorderQuestionsCommand::redo()
{
    m_quiz.questions().reorder(m_order);
    changed(m_rowsAfter);
}

void ReorderQuestionsCommand::undo()
{
    // For order {2,0,1} the inverse is {1,2,0}, and position 0 gets back the question now at
    // position 1, which was at 0 before.
    std::vector<int> inverse(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        inverse[size_t(m_order[i])] = int(i);
    m_quiz.questions().reorder(inverse);
    changed(m_rowsBefore);
}
