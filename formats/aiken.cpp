/*
 * Reads Aiken plain text into single choice questions. Blank lines are skipped, and the first
 * non-blank line opens a question. Further lines before the first option extend its text, lines
 * like "A." or "A)" add options, and "ANSWER: x" closes the question with the matching option
 * marked right. A question that cannot be completed is skipped with a note giving its number and
 * starting line, and a file that fails to decode returns only the error.
 */
#include "aiken.h"

#include "banksupport.h"
#include "markup.h"
#include "textinput.h"

#include <QRegularExpression>

using namespace QuestionBank;
using namespace QuestionBank::Support;

namespace Aiken {

QuestionBank::ImportResult read(const QByteArray &data)
{
    ImportResult result;
    const TextInput::Decoded d = TextInput::decode(data);
    if (!d.ok) {
        result.error = d.message;
        return result;
    }
    if (!d.message.isEmpty())
        result.notes << d.message;

    // Option letters must be upper case and followed by at least one space or tab; the answer
    // letter is upper-cased before lookup, so "ANSWER: b" finds option "B".
    static const QRegularExpression optionLine(QStringLiteral("^([A-Z])[.)][ \\t]+(.*)$"));
    static const QRegularExpression answerLine(QStringLiteral("^ANSWER:[ \\t]*([A-Za-z])[ \\t]*$"));
    QStringList textLines;
    QStringList letters;
    QStringList options;
    int number = 0;
    int startLine = 0;
    auto reset = [&] {
        textLines.clear();
        letters.clear();
        options.clear();
    };
    auto skip = [&](const QString &why) {
        result.notes << QStringLiteral("Frage %1 (Zeile %2): %3; die Frage wurde übersprungen.").arg(number).arg(startLine).arg(why);
        reset();
    };

    const QStringList lines = d.text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    int lineNo = 0;
    for (const QString &raw : lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // With no question open, any non-blank line, even one shaped like an option or a solution,
        // becomes the start of the question text.
        if (textLines.isEmpty()) {
            ++number;
            startLine = lineNo;
            textLines << Markup::escape(line);
            continue;
        }
        const QRegularExpressionMatch answer = answerLine.match(line);
        if (answer.hasMatch()) {
            // indexOf takes the first option carrying that letter.
            const qsizetype right = letters.indexOf(answer.captured(1).toUpper());
            if (options.isEmpty()) {
                skip(QStringLiteral("Die Frage hat keine Antworten"));
                continue;
            }
            if (right < 0) {
                skip(QStringLiteral("Die Lösung %1 ist keine der Antworten").arg(answer.captured(1)));
                continue;
            }
            auto q = std::make_unique<SingleChoiceQuestion>();
            // Several text lines are joined with an HTML line break, after each was escaped.
            q->caption = textLines.join(QLatin1String("<br>\r\n"));
            for (qsizetype i = 0; i < options.size(); ++i)
                q->options.push_back({options[i], i == right});
            result.questions.push_back(std::move(q));
            reset();
            continue;
        }
        const QRegularExpressionMatch option = optionLine.match(line);
        if (option.hasMatch()) {
            letters << option.captured(1);
            options << Markup::escape(option.captured(2).trimmed());
        } else if (options.isEmpty()) {
            textLines << Markup::escape(line);
        } else {
            // A line after the options that is no option and no solution.
            skip(QStringLiteral("Zeile %1 ist weder eine Antwort („A. …“) noch die Lösung („ANSWER: A“)").arg(lineNo));
        }
    }
    // Input that ends inside a question skips it, so a file's last question needs its solution
    // line too.
    if (!textLines.isEmpty())
        skip(QStringLiteral("Die Lösung „ANSWER: …“ fehlt"));
    return result;
}

} // namespace Aiken
