#pragma once

#include "question.h"

#include <memory>
#include <vector>

// The quiz's ordered list of questions; it owns them.
class QuestionList
{
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    Question *at(int i) const { return m_items[size_t(i)].get(); }
    void append(std::unique_ptr<Question> q) { m_items.push_back(std::move(q)); }
    void removeAt(int i) { m_items.erase(m_items.begin() + i); }
    void insert(int i, std::unique_ptr<Question> q) { m_items.insert(m_items.begin() + i, std::move(q)); }
    // Removes question i from the list and hands it to the caller.
    std::unique_ptr<Question> take(int i);
    // Puts q at position i and hands the question it replaces to the caller.
    std::unique_ptr<Question> replace(int i, std::unique_ptr<Question> q);
    // Puts the questions in a new order: position i gets the question that
    // was at order[i]. order is a permutation of 0 .. count()-1.
    void reorder(const std::vector<int> &order);
    void swap(int i, int j) { std::swap(m_items[size_t(i)], m_items[size_t(j)]); }
    void clear() { m_items.clear(); }
    void swapWith(QuestionList &other) { m_items.swap(other.m_items); }
    QuestionList cloned() const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<Question>> m_items;
};
