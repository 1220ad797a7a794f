/*
 * Maps question kinds to and from their class names and compares the fields shared by all kinds.
 * typeName and createQuestion(QString) use the same three names, so a name written by typeName
 * reads back as the same kind.
 */
#include "question.h"

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "singlechoicequestion.h"

QString Question::typeName() const
{
    switch (kind()) {
    case QuestionKind::FreeText:
        return QStringLiteral("TSimpleQuestion");
    case QuestionKind::MultipleChoice:
        return QStringLiteral("TMultiQuestion");
    case QuestionKind::SingleChoice:
        return QStringLiteral("TSingleQuestion");
    }
    // Reached only for a value outside the three enumerators; gives an empty name.
    return {};
}

bool Question::sameContent(const Question &other) const
{
    // kind is compared first, so subclasses may cast other to their own type.
    return kind() == other.kind() && name == other.name && caption == other.caption && hint == other.hint && tipLink == other.tipLink &&
           picture == other.picture && required == other.required && alertText == other.alertText;
}

std::unique_ptr<Question> createQuestion(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::FreeText:
        return std::make_unique<FreeTextQuestion>();
    case QuestionKind::MultipleChoice:
        return std::make_unique<MultipleChoiceQuestion>();
    case QuestionKind::SingleChoice:
        return std::make_unique<SingleChoiceQuestion>();
    }
    return nullptr;
}

std::unique_ptr<Question> createQuestion(const QString &typeName)
{
    if (typeName == QLatin1String("TSimpleQuestion"))
        return createQuestion(QuestionKind::FreeText);
    if (typeName == QLatin1String("TMultiQuestion"))
        return createQuestion(QuestionKind::MultipleChoice);
    if (typeName == QLatin1String("TSingleQuestion"))
        return createQuestion(QuestionKind::SingleChoice);
    // Unknown names, including other letter cases, give null.
    return nullptr;
}

