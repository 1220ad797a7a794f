/*
 * A free-text question keeps one answer text per text field, plus a field size and a maximum
 * length held as texts.
 */
#pragma once

#include "question.h"

#include <QStringList>

// A question answered by typing into one or more text fields.
class FreeTextQuestion : public Question
{
public:
    QuestionKind kind() const override { return QuestionKind::FreeText; }
    int answerCount() const override { return answers.size(); }
    std::unique_ptr<Question> clone() const override { return std::make_unique<FreeTextQuestion>(*this); }
    bool sameContent(const Question &other) const override
    {
        if (!Question::sameContent(other))
            return false;
        // The cast is valid only because the base comparison already required equal kinds, and &&
        // stops before it otherwise.
        const auto &o = static_cast<const FreeTextQuestion &>(other);
        return answers == o.answers && fieldSize == o.fieldSize && maxLength == o.maxLength;
    }

    QStringList answers;
    QString fieldSize;
    QString maxLength;
};

