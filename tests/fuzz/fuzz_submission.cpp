// The hand-off of a sent quiz and its scoring. Any form reads either as a
// whole submission whose counts add up or as a refusal with a message; the
// hand-off's text rule gives every text and every list back unchanged; the
// scoring rules do not depend on order, blanks or ASCII letter case.

#include "formbody.h"
#include "fuzzsupport.h"
#include "handoff.h"
#include "submission.h"

#include <algorithm>

namespace {

// Passed to SubmissionReader::read as the bound on questioncount.
constexpr int kMaxQuestions = 50;

void checkSubmission(const QByteArray &bytes)
{
    FormBody form;
    // A body the parser refuses within 2000 fields is outside this check and skipped.
    if (form.parse(std::string_view(bytes.constData(), size_t(bytes.size())), 2000) != FormBody::Status::Ok)
        return;
    const SubmissionReader::Result r = SubmissionReader::read(form, kMaxQuestions);
    const Submission &s = r.submission;
    // A refusal must carry a message and leave the submission at its defaults, with no questions,
    // form id or counts.
    if (r.outcome != SubmissionReader::Outcome::Ok) {
        if (r.message.isEmpty())
            FuzzSupport::fail("a refused form without a message");
        if (!s.questions.isEmpty() || !s.formId.isEmpty() || s.right || s.scored)
            FuzzSupport::fail("a refused form leaves a partial submission");
        return;
    }
    // A questioncount that is not a number counts as 0 after toInt, so a submission read as Ok
    // must then hold no questions.
    if (s.questions.size() != form.value(QStringLiteral("questioncount")).trimmed().toInt() || s.questions.size() > kMaxQuestions)
        FuzzSupport::fail("the questions read differ from the question count");
    // The counts are rebuilt from the marks so they can be compared with the reader's totals.
    int right = 0, scored = 0;
    for (const QuestionResult &q : s.questions) {
        if (q.right) {
            ++scored;
            right += *q.right ? 1 : 0;
        }
        if (q.type == QLatin1String("TSingleQuestion")) {
            // A single-choice question holds at most one chosen option and is always scored; a
            // free-text question may stay unmarked.
            if (q.answers.size() > 1 || !q.right)
                FuzzSupport::fail("a single-choice question with two answers or no mark");
        } else if (q.type == QLatin1String("TMultiQuestion")) {
            if (!q.right)
                FuzzSupport::fail("a multiple-choice question without a mark");
        } else if (q.type != QLatin1String("TSimpleQuestion")) {
            FuzzSupport::fail("a question of an unknown kind is accepted");
        }
    }
    if (right != s.right || scored != s.scored || s.right > s.scored)
        FuzzSupport::fail("the score does not add up (more right than scored?)");
    // A full score must round to exactly 100, e.g. 3 of 3 gives (600 + 3) / 6 = 100.
    if (s.percent() < 0 || s.percent() > 100 || (s.right == s.scored && s.scored > 0 && s.percent() != 100))
        FuzzSupport::fail("the percentage lies outside 0 to 100");
    // The form id must round-trip through toInt, so "12" passes and "007" or "12a" fails; an empty
    // id is allowed.
    if (!s.formId.isEmpty() && QString::number(s.formId.toInt()) != s.formId)
        FuzzSupport::fail("the form id is no plain number");
}

void checkTextRule(const QString &text)
{
    using namespace Handoff;
    // The encoded text must use only code units up to 0xFF, and decodeText must invert it exactly.
    const QString encoded = encodeText(text);
    for (const QChar c : encoded)
        if (c.unicode() > 0xFF)
            FuzzSupport::fail("an encoded text leaves Latin-1");
    if (decodeText(encoded) != text)
        FuzzSupport::fail("a text does not come back through the text rule");
    if (unscrambleBase64(scrambledBase64(encoded)) != encoded || fromBase64(base64(encoded)) != encoded)
        FuzzSupport::fail("a text does not come back through Base64 and scrambling");

    // Splitting on '\n' always yields at least one item, so an empty text is checked as a list of
    // one empty answer.
    const QStringList items = text.split(QLatin1Char('\n'));
    QStringList back;
    for (const QString &item : splitItems(joinItems(items)))
        back << decodeText(item);
    if (back != items)
        FuzzSupport::fail("a list of answers does not split into its items");
}

void checkScoring(const QString &text)
{
    // Each line of the input is one expected free-text answer.
    const QStringList expected = text.split(QLatin1Char('\n'));
    // The same answers typed in reverse order, with blanks around and
    // doubled, and ASCII letters in the other case.
    QStringList typed;
    for (auto it = expected.crbegin(); it != expected.crend(); ++it) {
        // Adds two leading blanks and one trailing blank and doubles inner blanks, e.g. "Ab c"
        // becomes "  aB  C " once the case is flipped below.
        QString t = QStringLiteral("  ") + QString(*it).replace(QLatin1Char(' '), QLatin1String("  ")) + QLatin1Char(' ');
        // Only ASCII letters are flipped, so the check relies on ASCII case folding alone.
        for (QChar &c : t)
            if (c.unicode() < 0x80 && c.isLetter())
                c = c.isUpper() ? c.toLower() : c.toUpper();
        typed << t;
    }
    if (Scoring::freeText(typed, expected) != std::optional<bool>(true))
        FuzzSupport::fail("typed answers that match are not right");
    // With no expected answers the result must be empty, since a present optional converts to true
    // even when it holds false.
    if (Scoring::freeText(expected, {}))
        FuzzSupport::fail("a question without expected answers is scored");
    // Dropping the first typed answer removes the last expected line, so the set no longer
    // matches.
    if (Scoring::freeText(typed.mid(1), expected) == std::optional<bool>(true))
        FuzzSupport::fail("an answer missing and still right");

    QList<int> ticked;
    // Each code unit becomes a box index 0 to 15, possibly repeated.
    for (const QChar c : text)
        ticked << int(c.unicode() % 16);
    QList<int> reversed(ticked.crbegin(), ticked.crend());
    // The same boxes in reverse order must still be judged exactly right.
    if (!Scoring::multipleChoice(reversed, ticked))
        FuzzSupport::fail("multiple choice depends on the order of the boxes");
    std::sort(ticked.begin(), ticked.end());
    // After sorting and removing duplicates, every index is a right option: choosing any must be
    // right and choosing none (-1) must be wrong; an empty list skips this check.
    ticked.erase(std::unique(ticked.begin(), ticked.end()), ticked.end());
    for (int j : ticked)
        if (!Scoring::singleChoice(j, ticked) || Scoring::singleChoice(-1, ticked))
            FuzzSupport::fail("single choice misjudges a choice");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    // The same bytes serve as a form body and, read as UTF-8, as text for the text rule and the
    // scoring rules.
    checkSubmission(bytes);
    const QString text = QString::fromUtf8(bytes);
    checkTextRule(text);
    checkScoring(text);
    return 0;
}
