#pragma once

#include "store.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The statistics of a published quiz's version and the re-scoring of its
// submissions with another version's key: the computations, apart from
// the pages and the database.
namespace QuizStatistics {

enum class Kind { FreeText, MultipleChoice, SingleChoice };

// One question of a stored version, with its key. Texts are as a sent
// form carries them, so that they compare with the stored answers.
struct Question
{
    Kind kind = Kind::FreeText;
    QString text;       // the teacher's markup
    QStringList options; // choice questions
    QList<int> right;    // choice questions: the right options
    QStringList expected; // free text: one per field
    bool scored() const { return kind != Kind::FreeText || !expected.isEmpty(); }
};

struct Version
{
    QList<Question> questions;
    int scoredCount() const;
};

// Reads a stored version's project; false with a German reason.
bool read(const QByteArray &project, Version *version, QString *error);

// A question text as plain text: the markup dropped, blanks collapsed.
QString plainText(const QString &html);

// Pearson's correlation from the sums; empty when one of the two does not
// vary (or n is 0).
std::optional<double> correlation(qint64 n, qint64 sx, qint64 sy, qint64 sxy, qint64 sxx, qint64 syy);

// Submissions from which on the discrimination index is shown.
constexpr int discriminationMinimum = 20;

// What one question of a version shows.
struct QuestionStatistics
{
    int scored = 0;                   // submissions in which it was scored
    int right = 0;
    std::optional<double> facility;   // share right of the scored
    std::optional<double> discrimination;
    QList<int> chosen;                // choice questions: per option, times chosen
    QList<Store::AnswerCount> wrong;  // free text: the most frequent wrong answers
};
struct Statistics
{
    int submissions = 0;
    QList<QuestionStatistics> questions; // as the version's
    QList<int> histogram;                // submissions per score 0 .. the highest possible
};

// The number of most frequent wrong answers shown.
constexpr int topWrongAnswers = 10;

// Sums the store takes for the version's questions.
QList<int> choiceQuestions(const Version &v);
QHash<int, QStringList> typedExpected(const Version &v);
Statistics compute(const Version &v, const Store::VersionSums &sums);

// Why the submissions of version from cannot be scored with the key of
// version to: the first question that differs; empty when they can.
QString differences(const Version &from, const Version &to);

// One mark that re-scoring changes.
struct Change
{
    int question = 0;
    std::optional<bool> before;
    std::optional<bool> after;
};
// Scores a stored submission's answers with the key of v: its questions'
// marks, right and scored are set anew; the changed marks are returned.
QList<Change> rescore(const Version &v, Store::Result &r);

} // namespace QuizStatistics
