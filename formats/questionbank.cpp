/*
 * Routes question-bank import and export to the Moodle XML, GIFT and Aiken code, and guesses the
 * format from the bytes when none is given. It also holds small text helpers shared by the format
 * readers. read() detects the format if needed, calls the matching reader, turns running out of
 * memory into an error, and makes sure a result with an error carries no questions. A result with
 * no error and no questions becomes an error too. write() handles Moodle XML and GIFT only.
 */
#include "questionbank.h"

#include "aiken.h"
#include "banksupport.h"
#include "gift.h"
#include "moodlexml.h"
#include "textinput.h"

#include <QRegularExpression>

namespace QuestionBank {

namespace Support {

// Field size and maximum length are fixed strings, the same for every free-text question built
// here.
std::unique_ptr<FreeTextQuestion> freeText(const QStringList &answers)
{
    auto q = std::make_unique<FreeTextQuestion>();
    q->answers = answers;
    q->fieldSize = QStringLiteral("15");
    q->maxLength = QStringLiteral("100");
    return q;
}

QString about(int number, int line)
{
    // A line of zero or less means no line is known: about(3, 0) gives "Frage 3: " and about(3,
    // 12) gives "Frage 3 (Zeile 12): ".
    if (line > 0)
        return QStringLiteral("Frage %1 (Zeile %2): ").arg(number).arg(line);
    return QStringLiteral("Frage %1: ").arg(number);
}

QString quoted(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Tag-like spans are removed and whitespace is collapsed before measuring, so markup does not
    // count toward the limit.
    QString s = QString(text).remove(tags).simplified();
    // Texts over 40 characters keep 39 plus an ellipsis, so the result is exactly 40; a
    // 41-character text is shortened this way.
    if (s.size() > 40)
        s = s.left(39) + QChar(0x2026);
    return QChar(0x201E) + s + QChar(0x201C);
}

QString percent(double grade)
{
    // Seven significant digits: 33.3333333 prints as "33.33333 %" and 50 as "50 %".
    return QString::number(grade, 'g', 7) + QStringLiteral(" %");
}

QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below 0x20 only tab, LF and CR survive; above that every code unit passes except U+FFFE
        // and U+FFFF.
        if (u < 0x20 ? (u == '\t' || u == '\n' || u == '\r') : u < 0xFFFE)
            out += c;
    }
    return out;
}

QString lfOnly(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString s = text;
    // CRLF pairs are replaced first so each becomes one LF rather than two; any lone CR left over
    // becomes LF next.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace Support

Format detect(const QByteArray &data)
{
    // Only the first 64 KiB are examined, which bounds the cost of detection on large files.
    const TextInput::Decoded d = TextInput::decode(data.left(64 * 1024));
    // Cut at a limit, the last character may be incomplete: read the start
    // as Windows-1252 then, which is enough to tell the formats apart.
    const QString head = d.ok ? d.text : QString::fromLatin1(data.left(64 * 1024));
    const QString start = head.trimmed();
    // Text starting with '<' counts as Moodle XML only if "<quiz" appears somewhat in the examined
    // head.
    if (start.startsWith(QLatin1Char('<')))
        return head.contains(QLatin1String("<quiz")) ? Format::MoodleXml : Format::Unknown;
    static const QRegularExpression aikenAnswer(QStringLiteral("^[ \\t]*ANSWER:[ \\t]*[A-Za-z]"),
                                                QRegularExpression::MultilineOption);
    // Options "A." or "B)" and a solution line make Aiken, braces in its
    // texts notwithstanding; GIFT has neither.
    static const QRegularExpression aikenOption(QStringLiteral("^[ \\t]*[A-Z][.)][ \\t]"), QRegularExpression::MultilineOption);
    if (head.contains(aikenAnswer) && head.contains(aikenOption))
        return Format::Aiken;
    // Aiken is tested first because its question texts may contain braces that would otherwise
    // match GIFT.
    if (head.contains(QLatin1Char('{')) || head.contains(QLatin1String("::")) || head.contains(QLatin1String("$CATEGORY:")))
        return Format::Gift;
    return Format::Unknown;
}

Format formatFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("moodle"))
        return Format::MoodleXml;
    if (n == QLatin1String("gift"))
        return Format::Gift;
    if (n == QLatin1String("aiken"))
        return Format::Aiken;
    return Format::Unknown;
}

QString formatName(Format format)
{
    switch (format) {
    case Format::MoodleXml: return QStringLiteral("moodle");
    case Format::Gift: return QStringLiteral("gift");
    case Format::Aiken: return QStringLiteral("aiken");
    case Format::Unknown: break;
    }
    return {};
}

QString displayName(Format format)
{
    switch (format) {
    case Format::MoodleXml: return QStringLiteral("Moodle XML");
    case Format::Gift: return QStringLiteral("GIFT");
    case Format::Aiken: return QStringLiteral("Aiken");
    case Format::Unknown: break;
    }
    return {};
}

QString kindName(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::FreeText: return QStringLiteral("Freitext");
    case QuestionKind::MultipleChoice: return QStringLiteral("Multiple Choice");
    case QuestionKind::SingleChoice: return QStringLiteral("Single Choice");
    }
    return {};
}

ImportResult read(const QByteArray &data, Format format)
{
    ImportResult result;
    try {
        // A format given by the caller skips detection entirely.
        if (format == Format::Unknown)
            format = detect(data);
        switch (format) {
        case Format::MoodleXml: result = MoodleXml::read(data); break;
        case Format::Gift: result = Gift::read(data); break;
        case Format::Aiken: result = Aiken::read(data); break;
        case Format::Unknown: {
            // The whole file is decoded so that a decoding failure reports its own message instead
            // of the generic one.
            const TextInput::Decoded d = TextInput::decode(data);
            result.error = d.ok ? QStringLiteral("Zeile 1: Das Format der Datei ist unbekannt; gelesen werden Moodle XML, GIFT und Aiken.")
                                : d.message;
            break;
        }
        }
    } catch (const std::bad_alloc &) {
        // Any partly filled result is discarded so that no half-read questions remain.
        result = ImportResult();
        result.error = QStringLiteral("Der Arbeitsspeicher reicht nicht aus, um die Datei zu lesen.");
    }
    if (result.error.isEmpty() && result.questions.empty())
        result.error = QStringLiteral("Die Datei enthält keine Frage, die übernommen werden kann.");
    // With an error set, questions are cleared, so callers never get both an error and questions.
    if (!result.error.isEmpty())
        result.questions.clear();
    return result;
}

ExportResult write(const std::vector<const Question *> &questions, Format format)
{
    switch (format) {
    case Format::MoodleXml: return MoodleXml::write(questions);
    case Format::Gift: return Gift::write(questions);
    // Aiken has no writer here; like Unknown, it yields an empty ExportResult.
    case Format::Aiken:
    case Format::Unknown: break;
    }
    return {};
}

} // namespace QuestionBank
