/*
 * Implements the list operations that move ownership of questions: deep copy, removal, replacement
 * and reordering.
 */
#include "questionlist.h"

#include <QtGlobal>

QuestionList QuestionList::cloned() const
{
    QuestionList copy;
    for (const auto &q : m_items)
        copy.append(q->clone());
    return copy;
}

std::unique_ptr<Question> QuestionList::take(int i)
{
    // Moved out before erase, so the question outlives its slot.
    std::unique_ptr<Question> q = std::move(m_items[size_t(i)]);
    m_items.erase(m_items.begin() + i);
    return q;
}

std::unique_ptr<Question> QuestionList::replace(int i, std::unique_ptr<Question> q)
{
    std::swap(m_items[size_t(i)], q);
    return q;
}

void QuestionList::reorder(const std::vector<int> &order)
{
    Q_ASSERT(order.size() == m_items.size());
    // A separate vector keeps unread slots intact; order {2,0,1} puts old item 2 first.
    std::vector<std::unique_ptr<Question>> items(m_items.size());
    for (size_t i = 0; i < order.size(); ++i)
        items[i] = std::move(m_items[size_t(order[i])]);
    m_items.swap(items);
}
