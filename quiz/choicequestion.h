/*
 * Holds the answer options shared by both choice kinds, which count and compare them.
 */
#pragma once

#include "question.h"

#include <vector>

// Shared by the two choice kinds.
class ChoiceQuestion : public Question
{
public:
    int answerCount() const override { return int(options.size()); }
    bool sameContent(const Question &other) const override
    {
        // The cast holds because the base check compares kinds first.
        return Question::sameContent(other) && options == static_cast<const ChoiceQuestion &>(other).options;
    }
    std::vector<AnswerOption> options;
};

