/*
 * Reads and writes GIFT text. Reading decodes the bytes, cuts the text into blocks at blank lines,
 * drops "//" lines, and hands each block with its first line number to a BlockReader. The reader
 * strips the title and format tag, checks that there is exactly one pair of braces, and builds a
 * single-choice, multiple-choice or free-text question from the answer part, or adds a note saying
 * why the block was skipped. Escapes stay in the text until it leaves the parser, so every search
 * for markers goes through findUnescaped. Writing turns each question back into one block and
 * splits a free-text question with several fields into one question per field.
 */
#include "gift.h"

#include "banksupport.h"
#include "markup.h"
#include "textinput.h"

#include <QRegularExpression>

using namespace QuestionBank;
using namespace QuestionBank::Support;

namespace Gift {

namespace {

// These are the characters GIFT gives meaning to, and a backslash before one of them makes it
// literal. unescape and escaped both use this set, so reading and writing agree on what is
// escaped.
const QString kSpecial = QStringLiteral("~=#{}:");

bool escapedAt(const QString &s, qsizetype i)
{
    // A character is escaped when an odd number of backslashes precede it.
    qsizetype n = 0;
    // Counts the run of backslashes directly before i. With two backslashes before "~", n is 2:
    // the pair is one literal backslash and the tilde stays a marker. With three backslashes, the
    // tilde is escaped.
    while (i - n - 1 >= 0 && s[i - n - 1] == QLatin1Char('\\'))
        ++n;
    return n % 2 == 1;
}

// The first unescaped occurrence of what at or after from, or -1.
qsizetype findUnescaped(const QString &s, QStringView what, qsizetype from = 0)
{
    // An escaped hit is passed over and the search resumes one character later. A two-character
    // what such as "::" may therefore match overlapping the hit it passed over.
    for (qsizetype i = s.indexOf(what, from); i >= 0; i = s.indexOf(what, i + 1))
        if (!escapedAt(s, i))
            return i;
    return -1;
}

// GIFT's escapes resolved: \~ \= \# \{ \} \: \\ and \n for a line break.
QString unescape(const QString &s)
{
    // Without a backslash there is nothing to resolve, and the string is returned as it is.
    if (!s.contains(QLatin1Char('\\')))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash at the very end, or before any character that is not listed, is copied as it
        // is; the next iteration then copies the following character.
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar next = s[i + 1];
            // The pair becomes its second character and i skips past it. For "\\~" (two
            // backslashes, then a tilde) the output is one backslash and a bare tilde, because the
            // first backslash consumes the second.
            if (kSpecial.contains(next) || next == QLatin1Char('\\')) {
                out += next;
                ++i;
                continue;
            }
            // "\n" becomes a real line break, which is the form escaped writes for breaks.
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The tags a question may carry after its title. Moodle is used when no tag is present.
enum class TextFormat { Moodle, Html, Plain, Markdown };

QString toHtml(const QString &raw, TextFormat format)
{
    // Escapes are resolved before conversion, so an escaped "{" reaches the HTML as a plain brace.
    // Every branch returns CR LF line breaks.
    const QString s = unescape(raw);
    switch (format) {
    case TextFormat::Html: return TextInput::toCrLf(s);
    case TextFormat::Plain: return TextInput::toCrLf(Markup::plainToHtml(s));
    case TextFormat::Markdown: return TextInput::toCrLf(Markup::markdownToHtml(s));
    // Moodle's automatic format falls out of the switch to autoToHtml below, which keeps the
    // markup and only turns breaks into <br>.
    case TextFormat::Moodle: break;
    }
    return TextInput::toCrLf(Markup::autoToHtml(s));
}

// One answer of a brace part as splitAnswers leaves it: its marker, its grade in percent, and
// whether a %n% prefix set that grade.
struct Answer {
    QChar marker; // '=' or '~'
    // Percent of the points. It is 100 for "=" and 0 for "~", unless a weight replaces it.
    double fraction = 0;
    bool weighted = false;
    QString raw; // the text with its escapes, without weight and feedback
    // True when non-blank text follows an unescaped "#". The text itself is dropped; it only
    // causes a note.
    bool feedback = false;
};

// Splits the answer part at unescaped "=" and "~"; text before the first
// marker is an answer of its own (a short answer written without "=").
std::vector<Answer> splitAnswers(const QString &part)
{
    std::vector<Answer> list;
    QString current;
    // Starts as "=" so that leading text without any marker counts as a right answer, as in
    // "{Paris}".
    QChar marker = QLatin1Char('=');
    // Once a marker has been seen, even a blank answer between two markers is kept, so "~~" gives
    // an empty option.
    bool any = false;
    auto finish = [&] {
        Answer a;
        a.marker = marker;
        QString t = current.trimmed();
        // Feedback is cut at the first unescaped "#" before the weight is parsed. "%50%Bern#close"
        // gives weight 50, the text Bern and feedback set to true.
        const qsizetype hash = findUnescaped(t, u"#");
        if (hash >= 0) {
            a.feedback = !t.mid(hash + 1).trimmed().isEmpty();
            t.truncate(hash);
        }
        t = t.trimmed();
        // The weight may be negative and may use a decimal comma, so "%-33,3%" becomes -33.3. A
        // "%" that does not match this pattern stays in the text.
        static const QRegularExpression weight(QStringLiteral("^%(-?[0-9]+(?:[.,][0-9]*)?)%"));
        const QRegularExpressionMatch m = weight.match(t);
        if (m.hasMatch()) {
            a.fraction = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            a.weighted = true;
            t = t.mid(m.capturedLength()).trimmed();
        } else {
            a.fraction = marker == QLatin1Char('=') ? 100 : 0;
        }
        a.raw = t;
        list.push_back(std::move(a));
        current.clear();
    };
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        // Escaped markers stay in current with their backslash; unescape removes the backslash
        // later.
        if ((c == QLatin1Char('=') || c == QLatin1Char('~')) && !escapedAt(part, i)) {
            if (any || !current.trimmed().isEmpty())
                finish();
            marker = c;
            any = true;
            continue;
        }
        current += c;
    }
    // Finishes the last answer. A part that is blank and has no marker yields an empty list.
    if (any || !current.trimmed().isEmpty())
        finish();
    return list;
}

// Turns one block into a question in m_result or into a note. m_number counts every block except
// category lines, so note numbers follow the author's order, skipped blocks included.
class BlockReader
{
public:
    explicit BlockReader(ImportResult &result)
        : m_result(result)
    {
    }

    void read(const QString &block, int line)
    {
        m_line = line;
        QString s = block.trimmed();
        // A category line forms its own block and counts as no question. The 10 skipped characters
        // are "$CATEGORY:".
        if (s.startsWith(QLatin1String("$CATEGORY:"))) {
            m_result.notes << QStringLiteral("Zeile %1: Die Kategorie %2 wird nicht übernommen.").arg(line).arg(quoted(s.mid(10).trimmed()));
            return;
        }
        // The number is counted before any check, so a broken block still uses one up.
        ++m_number;
        QString name;
        if (s.startsWith(QLatin1String("::"))) {
            // The search for the closing "::" starts at 2, so the opening pair cannot match.
            // Escaped colons in the title do not end it.
            const qsizetype end = findUnescaped(s, u"::", 2);
            if (end < 0) {
                broken(QStringLiteral("Der Titel nach „::“ wird nicht mit „::“ beendet"));
                return;
            }
            name = TextInput::toCrLf(unescape(s.mid(2, end - 2).trimmed()));
            s = s.mid(end + 2).trimmed();
        }
        TextFormat format = TextFormat::Moodle;
        // Only a lower-case tag at the very start, right after the title, is recognised. Any other
        // bracketed text stays part of the question.
        static const QRegularExpression formatTag(QStringLiteral("^\\[(html|moodle|plain|markdown)\\]"));
        const QRegularExpressionMatch fm = formatTag.match(s);
        if (fm.hasMatch()) {
            const QString f = fm.captured(1);
            format = f == QLatin1String("html") ? TextFormat::Html
                : f == QLatin1String("plain")   ? TextFormat::Plain
                : f == QLatin1String("markdown") ? TextFormat::Markdown
                                                 : TextFormat::Moodle;
            s = s.mid(fm.capturedLength());
        }
        // Exactly one unescaped pair of braces is allowed. The checks below reject a stray "}", an
        // unclosed "{", a second "{" inside or after the pair, and a "}" after it.
        const qsizetype open = findUnescaped(s, u"{");
        const qsizetype firstClose = findUnescaped(s, u"}");
        // Without any "{" the block is a text-only item and is skipped with its kind named. A "}"
        // without an opening brace marks the block as broken instead.
        if (open < 0) {
            if (firstClose >= 0)
                broken(QStringLiteral("Die geschweifte Klammer „}“ wurde nicht geöffnet"));
            else
                skipped(QStringLiteral("Beschreibung"));
            return;
        }
        const qsizetype close = findUnescaped(s, u"}", open);
        if (close < 0) {
            broken(QStringLiteral("Die geschweifte Klammer „{“ wird nicht geschlossen"));
            return;
        }
        const qsizetype nestedOpen = findUnescaped(s, u"{", open + 1);
        // firstClose < open catches a "}" that comes before the "{", as in "a } b {c}".
        if ((nestedOpen >= 0 && nestedOpen < close) || firstClose < open || findUnescaped(s, u"{", close) >= 0
            || findUnescaped(s, u"}", close + 1) >= 0) {
            broken(QStringLiteral("Die geschweiften Klammern sind nicht paarweise gesetzt"));
            return;
        }
        const QString before = s.left(open).trimmed();
        const QString after = s.mid(close + 1).trimmed();
        // Text after the braces turns them into a gap in the middle: "Berlin is {=the capital} of
        // Germany" gets the caption "Berlin is _____ of Germany".
        QString text = after.isEmpty() ? before : before + QStringLiteral(" _____ ") + after;
        QString part = s.mid(open + 1, close - open - 1);
        QString generalFeedback;
        // General feedback follows "####" inside the braces. It is cut off before the answers are
        // split, so its "#" characters are not read as feedback on the last answer.
        const qsizetype gf = findUnescaped(part, u"####");
        if (gf >= 0) {
            generalFeedback = toHtml(part.mid(gf + 4).trimmed(), format);
            part.truncate(gf);
        }
        // build returns null only after it has added a note explaining the skip, so the block then
        // adds nothing.
        std::unique_ptr<Question> q = build(part.trimmed(), format);
        if (!q)
            return;
        q->name = name;
        // The caption keeps its escapes until this point, when all brace searches are done and
        // toHtml resolves them.
        q->caption = toHtml(text, format);
        q->hint = generalFeedback;
        m_result.questions.push_back(std::move(q));
    }

private:
    QString about() const { return Support::about(m_number, m_line); }
    void note(const QString &text) { m_result.notes << about() + text + QLatin1Char('.'); }

    // Names the line and the kind of item. Used for items that are not broken but have no
    // counterpart here, such as descriptions and matching.
    void skipped(const QString &kind)
    {
        m_result.notes << QStringLiteral("Frage %1 (Zeile %2, %3) wurde übersprungen.").arg(m_number).arg(m_line).arg(kind);
    }

    void broken(const QString &why) { note(why + QStringLiteral("; die Frage wurde übersprungen")); }

    // Adds at most one note per question, however many answers carry feedback.
    void feedbackNote(const std::vector<Answer> &answers)
    {
        for (const Answer &a : answers)
            if (a.feedback) {
                note(QStringLiteral("Rückmeldungen zu einzelnen Antworten werden nicht übernommen"));
                return;
            }
    }

    // Picks the question kind in a fixed order: empty braces give an essay, a leading "#" gives a
    // numerical question, a T/F form gives true-false, any "~" gives a choice, and otherwise the
    // "=" answers give a short answer.
    std::unique_ptr<Question> build(const QString &part, TextFormat format)
    {
        // "{}" gives one free-text field with no expected answer.
        if (part.isEmpty())
            return freeText({QString()});
        if (part.startsWith(QLatin1Char('#')))
            return numerical(part.mid(1));
        // The whole part must be one of the four words, optionally followed by feedback after "#",
        // in any case. DotMatchesEverything lets that feedback span lines. "{TRUE#well done}"
        // matches; "{True or false}" does not.
        static const QRegularExpression trueFalse(QStringLiteral("^(T|TRUE|F|FALSE)\\s*(#.*)?$"),
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch tf = trueFalse.match(part);
        if (tf.hasMatch()) {
            // Only the first letter decides. True-false becomes a single choice with two fixed
            // options.
            const bool isTrue = tf.captured(1).startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
            auto q = std::make_unique<SingleChoiceQuestion>();
            q->options.push_back({QStringLiteral("Wahr"), isTrue});
            q->options.push_back({QStringLiteral("Falsch"), !isTrue});
            return q;
        }
        const std::vector<Answer> answers = splitAnswers(part);
        bool tilde = false, equals = false;
        for (const Answer &a : answers) {
            tilde = tilde || a.marker == QLatin1Char('~');
            equals = equals || a.marker == QLatin1Char('=');
            // An "=" answer with an unescaped "->" is a matching pair, and the whole question is
            // skipped.
            if (a.marker == QLatin1Char('=') && findUnescaped(a.raw, u"->") >= 0) {
                skipped(QStringLiteral("Zuordnung"));
                return nullptr;
            }
        }
        feedbackNote(answers);
        // One "~" is enough to make a choice question. If "=" answers are also present it is
        // single choice; with only "~" answers, graded by weights, it is multiple choice.
        if (tilde)
            return choice(answers, equals, format);
        return shortAnswer(answers);
    }

    std::unique_ptr<Question> choice(const std::vector<Answer> &answers, bool single, TextFormat format)
    {
        std::unique_ptr<ChoiceQuestion> q;
        if (single)
            q = std::make_unique<SingleChoiceQuestion>();
        else
            q = std::make_unique<MultipleChoiceQuestion>();
        int rights = 0;
        for (const Answer &a : answers) {
            const QString text = toHtml(a.raw, format);
            // Single choice accepts only a grade of at least 99.99. Multiple choice counts any
            // positive weight as right. So "%50%" is right in a multiple choice, but wrong, with a
            // note, in a single choice.
            const bool right = single ? a.fraction >= 99.99 : a.fraction > 0;
            rights += right;
            if (single && a.fraction > 0 && !right)
                note(QStringLiteral("Die Antwort %1 hat %2 der Punkte und gilt als falsch").arg(quoted(text), percent(a.fraction)));
            q->options.push_back({text, right});
        }
        // The question is kept even when no option is right; only a note warns about it.
        if (rights == 0)
            note(QStringLiteral("Keine Antwort ist ganz richtig"));
        return q;
    }

    // Keeps the first fully graded answer as the field's expected answer. Other answers with a
    // positive grade are listed in a note, partial ones with their percent.
    std::unique_ptr<Question> shortAnswer(const std::vector<Answer> &answers)
    {
        const Answer *first = nullptr;
        for (const Answer &a : answers)
            if (a.fraction >= 99.99 && !first)
                first = &a;
        // Unlike a choice question, a short answer without a full answer is skipped, since the
        // field needs one expected answer.
        if (!first) {
            broken(QStringLiteral("Keine Antwort ist ganz richtig"));
            return nullptr;
        }
        QStringList others;
        for (const Answer &a : answers)
            if (&a != first && a.fraction > 0)
                others << (a.fraction >= 99.99 ? quoted(unescape(a.raw))
                                               : quoted(unescape(a.raw)) + QStringLiteral(" (") + percent(a.fraction) + QLatin1Char(')'));
        if (!others.isEmpty())
            note(QStringLiteral("Weitere akzeptierte Antworten werden nicht übernommen: %1").arg(others.join(QStringLiteral(", "))));
        return freeText({TextInput::toCrLf(unescape(first->raw))});
    }

    // part is the content of the braces after "#". It is split like short answers, so "=" and "~"
    // may list several values.
    std::unique_ptr<Question> numerical(const QString &part)
    {
        std::vector<Answer> answers = splitAnswers(part);
        const Answer *first = nullptr;
        for (const Answer &a : answers)
            if (a.fraction >= 99.99 && !first)
                first = &a;
        if (!first) {
            broken(QStringLiteral("Keine Antwort ist ganz richtig"));
            return nullptr;
        }
        feedbackNote(answers);
        const QString value = unescape(first->raw).trimmed();
        QString expected = value;
        const qsizetype range = value.indexOf(QLatin1String(".."));
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        // A range "low..high" is replaced by its midpoint, so "1..3" expects "2". Because range
        // must be greater than 0, a lower bound is required, and "..3" stays as written.
        if (range > 0) {
            const double low = value.left(range).toDouble();
            const double high = value.mid(range + 2).toDouble();
            // Fifteen significant digits in 'g' form write the midpoint of 1 and 3 as "2", not
            // "2.00000".
            expected = QString::number((low + high) / 2, 'g', 15);
            note(QStringLiteral("Der Bereich %1 wird nicht übernommen; erwartet wird genau %2").arg(value, expected));
        } else if (colon >= 0) {
            expected = value.left(colon).trimmed();
            const QString tolerance = value.mid(colon + 1).trimmed();
            if (tolerance.toDouble() != 0)
                note(QStringLiteral("Die Toleranz ±%1 wird nicht übernommen; erwartet wird genau %2").arg(tolerance, expected));
        }
        QStringList others;
        for (const Answer &a : answers)
            if (&a != first && a.fraction > 0)
                others << (a.fraction >= 99.99 ? quoted(unescape(a.raw))
                                               : quoted(unescape(a.raw)) + QStringLiteral(" (") + percent(a.fraction) + QLatin1Char(')'));
        if (!others.isEmpty())
            note(QStringLiteral("Weitere akzeptierte Antworten werden nicht übernommen: %1").arg(others.join(QStringLiteral(", "))));
        return freeText({expected});
    }

    // Notes and questions are appended here in block order.
    ImportResult &m_result;
    int m_number = 0;
    int m_line = 0;
};

} // namespace

QuestionBank::ImportResult read(const QByteArray &data)
{
    ImportResult result;
    const TextInput::Decoded d = TextInput::decode(data);
    // A failed decoding ends the import with only an error. Otherwise a decoder message becomes
    // the first note.
    if (!d.ok) {
        result.error = d.message;
        return result;
    }
    if (!d.message.isEmpty())
        result.notes << d.message;
    BlockReader reader(result);
    // Questions are separated by blank lines; comment lines ("//") are no
    // part of any question and separate nothing.
    QString block;
    int blockLine = 0;
    int lineNo = 0;
    const QString &text = d.text;
    qsizetype pos = 0;
    // Only a block with non-blank content is read. blockLine is the number of its first
    // non-comment line.
    auto flush = [&] {
        if (!block.trimmed().isEmpty())
            reader.read(block, blockLine);
        block.clear();
    };
    // pos equal to the size is still visited, so a text that ends in a break yields its final
    // empty line; the loop leaves through the break below.
    while (pos <= text.size()) {
        qsizetype end = pos;
        // CR, LF and CR LF each end one line, so lineNo counts each of them once.
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).sliced(pos, end - pos);
        ++lineNo;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            flush();
        } else if (!trimmed.startsWith(u"//")) {
            if (block.isEmpty())
                blockLine = lineNo;
            else
                block += QLatin1Char('\n');
            block += line;
        }
        if (end >= text.size())
            break;
        pos = end + 1;
        // CR LF counts as a single break.
        if (text[end] == QLatin1Char('\r') && pos < text.size() && text[pos] == QLatin1Char('\n'))
            ++pos;
    }
    // The last block has no blank line after it and is read here.
    flush();
    return result;
}

namespace {

// The inverse of unescape. After lfOnly, each break becomes the two characters "\n", and every
// special character and backslash gets a backslash, so "a{b}" is written "a\{b\}".
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    const QString s = lfOnly(text);
    for (const QChar c : s) {
        if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
            continue;
        }
        if (kSpecial.contains(c) || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Writes five decimals, then removes trailing zeros and the point: 100/3 gives "33.33333" and 50
// gives "50". A tiny negative that rounds to "-0" becomes "0".
QString number(double v)
{
    QString s = QString::number(v, 'f', 5);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Every question is written with an [html] tag, because captions hold HTML. Answers go one per
// tab-indented line and the hint after "####". With no answers and no hint the result is "{}",
// which the reader takes back as an essay.
void writeQuestion(QString &out, const QString &name, const QString &caption, const QString &hint, const QStringList &answers)
{
    if (!name.isEmpty())
        out += QLatin1String("::") + escaped(name) + QLatin1String("::");
    out += QLatin1String("[html]") + escaped(caption) + QLatin1String(" {");
    if (answers.isEmpty() && hint.isEmpty()) {
        out += QLatin1String("}\n\n");
        return;
    }
    out += QLatin1Char('\n');
    for (const QString &a : answers)
        out += QLatin1Char('\t') + a + QLatin1Char('\n');
    if (!hint.isEmpty())
        out += QLatin1String("\t####") + escaped(hint) + QLatin1Char('\n');
    out += QLatin1String("}\n\n");
}

} // namespace

QuestionBank::ExportResult write(const std::vector<const Question *> &questions)
{
    ExportResult result;
    QString out = QStringLiteral("// Fragen aus Pruvex\n\n");
    int n = 0;
    for (const Question *q : questions) {
        ++n;
        // The reader drops comment lines, so these number comments do not change the blocks.
        out += QStringLiteral("// Frage %1\n").arg(n);
        if (q->kind() == QuestionKind::FreeText) {
            const auto &f = static_cast<const FreeTextQuestion &>(*q);
            QStringList expected;
            for (const QString &a : f.answers)
                if (!a.isEmpty())
                    expected << a;
            // Only fields with an expected answer are written. A question whose fields are all
            // empty is written as an essay without a note.
            if (expected.size() != f.answers.size() && !expected.isEmpty())
                result.notes << about(n) + QStringLiteral("Felder ohne erwartete Antwort werden nicht exportiert.");
            // Zero or one expected answer fits one block: "{}" or "{=answer}".
            if (expected.size() <= 1) {
                writeQuestion(out, q->name, q->caption, q->hint,
                              expected.isEmpty() ? QStringList() : QStringList{QLatin1Char('=') + escaped(expected.first())});
                continue;
            }
            // GIFT has no question with several fields: one short-answer
            // question per field, numbered after the question.
            result.notes << about(n)
                    + QStringLiteral("Die %1 Felder werden als %1 einzelne Kurzantwort-Fragen geschrieben.").arg(expected.size());
            // Two fields give two questions whose captions end in " [1]" and " [2]". The name gets
            // the same suffix only when it is not empty.
            for (int i = 0; i < expected.size(); ++i) {
                const QString suffix = QStringLiteral(" [%1]").arg(i + 1);
                writeQuestion(out, q->name.isEmpty() ? QString() : q->name + suffix, q->caption + suffix, q->hint,
                              {QLatin1Char('=') + escaped(expected[i])});
            }
            continue;
        }
        const auto &c = static_cast<const ChoiceQuestion &>(*q);
        const bool single = q->kind() == QuestionKind::SingleChoice;
        int rights = 0;
        for (const AnswerOption &o : c.options)
            rights += o.right;
        const int wrongs = int(c.options.size()) - rights;
        QStringList answers;
        // Single choice uses "=" and "~" as markers. Multiple choice writes every option with "~"
        // and a weight: the right options share +100 and the wrong ones share -100. Two right of
        // five give "~%50%" and "~%-33.33333%". With no "=", the reader takes this back as
        // multiple choice.
        for (const AnswerOption &o : c.options) {
            if (single)
                answers << (o.right ? QLatin1Char('=') : QLatin1Char('~')) + escaped(o.text);
            else
                answers << QLatin1String("~%") + (o.right ? number(100.0 / rights) : number(-100.0 / wrongs)) + QLatin1Char('%')
                        + escaped(o.text);
        }
        // With no right option, a single choice is written with "~" markers only, so the reader
        // takes it as multiple choice; hence the second note.
        if (rights == 0) {
            result.notes << about(n) + QStringLiteral("Keine Antwort ist als richtig markiert.");
            if (single)
                result.notes << about(n) + QStringLiteral("Ohne richtige Antwort wird die Frage als Multiple Choice gelesen.");
        }
        writeQuestion(out, q->name, q->caption, q->hint, answers);
    }
    // The text is always written as UTF-8.
    result.data = out.toUtf8();
    return result;
}

} // namespace Gift
