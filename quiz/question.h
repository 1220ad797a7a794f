#pragma once

#include <QString>
#include <memory>

// One answer option of a choice question.
struct AnswerOption {
    QString text;
    bool right = false;

    bool operator==(const AnswerOption &o) const { return text == o.text && right == o.right; }
};

enum class QuestionKind { FreeText, MultipleChoice, SingleChoice };

// A question of the quiz.
class Question
{
public:
    virtual ~Question() = default;

    virtual QuestionKind kind() const = 0;
    // "TSimpleQuestion", "TMultiQuestion" or "TSingleQuestion".
    QString typeName() const;
    // The number of text fields or answer options.
    virtual int answerCount() const = 0;
    virtual std::unique_ptr<Question> clone() const = 0;
    // Whether other is of the same kind and holds the same values.
    virtual bool sameContent(const Question &other) const;

    QString name;
    QString caption;
    QString hint;
    QString tipLink;
    QString picture;
    bool required = false;
    QString alertText;
};

// Creates an empty question of the kind named by its class name, or null.
std::unique_ptr<Question> createQuestion(const QString &typeName);
std::unique_ptr<Question> createQuestion(QuestionKind kind);

