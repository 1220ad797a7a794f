/*
 * Turns a stored quiz version into a flat answer key, computes a version's per-question statistics
 * from the store's running sums, and re-scores stored submissions against another version's key.
 * read builds a Version whose option and expected texts go through the same encoding round trip as
 * submitted answers, so later comparisons are text against text. choiceQuestions and typedExpected
 * tell the store which sums to fetch; compute then joins those sums with the Version. differences
 * says whether two versions match closely enough for rescore, which pairs answers with the key by
 * question position and option text.
 */
#include "statistics.h"

#include "handoff.h"
#include "projectfile.h"
#include "quiz.h"
#include "submission.h"

#include "choicequestion.h"
#include "freetextquestion.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace QuizStatistics {

namespace {

// A text as the served page sends it and the reader gives it back.
QString asSent(const QString &text)
{
    return Handoff::decodeText(Handoff::encodeItem(text));
}

QString kindName(Kind k)
{
    switch (k) {
    case Kind::FreeText:
        return QStringLiteral("Freitext");
    case Kind::MultipleChoice:
        return QStringLiteral("Mehrfachauswahl");
    case Kind::SingleChoice:
        return QStringLiteral("Einfachauswahl");
    }
    return {};
}

} // namespace

// Counts the questions that yield a mark: every choice question, but a free-text question only
// when it has expected answers, as Question::scored decides. compute uses this count as the lowest
// top of the histogram.
int Version::scoredCount() const
{
    int n = 0;
    for (const Question &q : questions)
        n += q.scored() ? 1 : 0;
    return n;
}

// If ProjectFile cannot parse the project, only error is set and version keeps its old contents;
// on success its questions are replaced in project order. Right options are stored as indices into
// options, so an option's position is part of the key.
bool read(const QByteArray &project, Version *version, QString *error)
{
    ::Quiz quiz;
    QString reason;
    if (!ProjectFile::fromBytes(quiz, project, &reason)) {
        *error = ProjectFile::notAProjectMessage() + QLatin1Char(' ') + reason;
        return false;
    }
    version->questions.clear();
    for (const auto &item : quiz.questions()) {
        Question q;
        q.text = item->caption;
        switch (item->kind()) {
        case QuestionKind::FreeText:
            q.kind = Kind::FreeText;
            for (const QString &a : static_cast<const FreeTextQuestion &>(*item).answers)
                q.expected << asSent(a);
            break;
        case QuestionKind::MultipleChoice:
        case QuestionKind::SingleChoice: {
            q.kind = item->kind() == QuestionKind::MultipleChoice ? Kind::MultipleChoice : Kind::SingleChoice;
            const auto &options = static_cast<const ChoiceQuestion &>(*item).options;
            for (size_t j = 0; j < options.size(); ++j) {
                q.options << asSent(options[j].text);
                if (options[j].right)
                    q.right << int(j);
            }
            break;
        }
        }
        version->questions.append(q);
    }
    return true;
}

// &amp; is replaced last so that an escaped reference stays text: "&amp;lt;" becomes "&lt;", not
// "<". simplified then trims the ends and turns each run of whitespace, including the spaces from
// &nbsp;, into one space.
QString plainText(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = QString(html).remove(tag);
    // The few references a teacher's text may hold.
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.simplified();
}

// Example: two submissions with x = 1, 0 and y = 2, 0 give n 2, sx 1, sy 2, sxy 2, sxx 1, syy 4,
// so cov = 2, vx = 1, vy = 4 and r = 2 / √4 = 1. If all x or all y are equal, that variance is 0
// and no value results.
std::optional<double> correlation(qint64 n, qint64 sx, qint64 sy, qint64 sxy, qint64 sxx, qint64 syy)
{
    // In integers as far as they go: n·Σxy − Σx·Σy and the two variances.
    const double cov = double(n) * double(sxy) - double(sx) * double(sy);
    const double vx = double(n) * double(sxx) - double(sx) * double(sx);
    const double vy = double(n) * double(syy) - double(sy) * double(sy);
    if (n <= 0 || vx <= 0 || vy <= 0)
        return std::nullopt;
    return cov / std::sqrt(vx * vy);
}

QList<int> choiceQuestions(const Version &v)
{
    QList<int> list;
    for (qsizetype k = 0; k < v.questions.size(); ++k)
        if (v.questions[k].kind != Kind::FreeText)
            list << int(k);
    return list;
}

// Maps each scored free-text question to the normalised forms of its expected answers, with
// duplicates dropped, so the store can leave right answers out of the frequent wrong ones.
// Unscored free-text questions get no entry and so no wrong-answer list.
QHash<int, QStringList> typedExpected(const Version &v)
{
    QHash<int, QStringList> map;
    for (qsizetype k = 0; k < v.questions.size(); ++k) {
        const Question &q = v.questions[k];
        if (q.kind != Kind::FreeText || q.expected.isEmpty())
            continue;
        QStringList keys;
        for (const QString &e : q.expected)
            keys << Scoring::normalised(e);
        keys.removeDuplicates();
        map.insert(int(k), keys);
    }
    return map;
}

// Sums for question indices outside the version are ignored. Facility stays empty for a question
// on which nobody was scored, and discrimination stays empty below discriminationMinimum
// submissions.
Statistics compute(const Version &v, const Store::VersionSums &sums)
{
    Statistics st;
    st.submissions = sums.submissions;
    st.questions.resize(v.questions.size());
    for (const Store::QuestionSums &s : sums.questions) {
        if (s.question < 0 || s.question >= st.questions.size())
            continue;
        QuestionStatistics &q = st.questions[s.question];
        q.scored = int(s.n);
        q.right = int(s.sx);
        if (s.n > 0)
            q.facility = double(s.sx) / double(s.n);
        if (st.submissions >= discriminationMinimum)
            q.discrimination = correlation(s.n, s.sx, s.sy, s.sxy, s.sxx, s.syy);
    }
    for (qsizetype k = 0; k < v.questions.size(); ++k) {
        const Question &question = v.questions[k];
        QuestionStatistics &q = st.questions[k];
        if (question.kind == Kind::FreeText) {
            q.wrong = sums.wrongTyped.value(int(k));
            continue;
        }
        const QHash<QString, int> chosen = sums.chosen.value(int(k));
        for (qsizetype j = 0; j < question.options.size(); ++j) {
            // Options of the same text share their count; it goes to the first.
            const bool first = question.options.indexOf(question.options[j]) == j;
            q.chosen << (first ? chosen.value(Store::answerKey(question.options[j], true)) : 0);
        }
    }
    // The histogram reaches at least the number of scored questions and stretches to any higher
    // score in the sums. Example: 4 scored questions and scores {0: 2, 3: 5} give five bins 2, 0,
    // 0, 5, 0. Negative scores are not counted.
    int highest = v.scoredCount();
    for (const auto &[score, count] : sums.scores)
        highest = qMax(highest, score);
    st.histogram.fill(0, highest + 1);
    for (const auto &[score, count] : sums.scores)
        if (score >= 0)
            st.histogram[score] += count;
    return st;
}

// Compares question by question: the kind, then the text, then for free text only the number of
// fields, and for choice questions the option texts with their count and order. The first mismatch
// gives the German message, numbered from 1. Right options and expected texts are not compared.
QString differences(const Version &from, const Version &to)
{
    if (from.questions.size() != to.questions.size())
        return QStringLiteral("Die Versionen haben verschieden viele Fragen (%1 und %2).").arg(from.questions.size()).arg(to.questions.size());
    for (qsizetype k = 0; k < from.questions.size(); ++k) {
        const Question &a = from.questions[k];
        const Question &b = to.questions[k];
        const QString n = QString::number(k + 1);
        if (a.kind != b.kind)
            return QStringLiteral("Frage %1 hat eine andere Art (%2, jetzt %3).").arg(n, kindName(a.kind), kindName(b.kind));
        if (a.text != b.text)
            return QStringLiteral("Der Text von Frage %1 wurde geändert.").arg(n);
        if (a.kind == Kind::FreeText) {
            if (a.expected.size() != b.expected.size())
                return QStringLiteral("Frage %1 hat jetzt %2 statt %3 Eingabefelder.").arg(n).arg(b.expected.size()).arg(a.expected.size());
        } else if (a.options != b.options) {
            return QStringLiteral("Die Antworten von Frage %1 wurden geändert (Texte, Anzahl oder Reihenfolge).").arg(n);
        }
    }
    return {};
}

// Each question's stored answers are read as strings, and the new mark replaces "right", as null
// when unscored. Questions past the end of v keep their old mark. r.right and r.scored are counted
// again from the new marks. A change is listed wherever a mark moved, including to or from
// unscored.
QList<Change> rescore(const Version &v, Store::Result &r)
{
    QList<Change> changes;
    r.right = 0;
    r.scored = 0;
    for (qsizetype k = 0; k < r.questions.size(); ++k) {
        QJsonObject o = r.questions.at(k).toObject();
        const QJsonValue old = o.value(QStringLiteral("right"));
        const std::optional<bool> before = old.isBool() ? std::optional<bool>(old.toBool()) : std::nullopt;
        std::optional<bool> after = before;
        QStringList answers;
        for (const QJsonValue &a : o.value(QStringLiteral("answers")).toArray())
            answers << a.toString();
        if (k < v.questions.size()) {
            const Question &q = v.questions[k];
            if (q.kind == Kind::FreeText) {
                after = Scoring::freeText(answers, q.expected);
            } else {
                // The chosen options by their texts, each option taken once,
                // in the order the reader lists them.
                QList<int> chosen;
                // Each answer text takes the first option of that text that is not yet taken.
                // Example: options "a", "a", "b" with answers "a", "a", "a" give chosen 0 and 1;
                // the third "a" finds no free option and is dropped, as is any text no option has.
                for (const QString &a : std::as_const(answers)) {
                    qsizetype j = -1;
                    do
                        j = q.options.indexOf(a, j + 1);
                    while (j >= 0 && chosen.contains(int(j)));
                    if (j >= 0)
                        chosen << int(j);
                }
                // A single-choice question is scored on the first matched option, or on -1 when
                // none matched.
                after = q.kind == Kind::MultipleChoice ? Scoring::multipleChoice(chosen, q.right)
                                                       : Scoring::singleChoice(chosen.isEmpty() ? -1 : chosen.first(), q.right);
            }
        }
        o.insert(QStringLiteral("right"), after ? QJsonValue(*after) : QJsonValue(QJsonValue::Null));
        r.questions[k] = o;
        if (after) {
            ++r.scored;
            r.right += *after ? 1 : 0;
        }
        if (after != before)
            changes.append({int(k), before, after});
    }
    return changes;
}

} // namespace QuizStatistics
