/*
 * Builds the plain-text result mail for one stored submission and the hourly digest for results
 * deferred for one recipient. message() fills in the sender, recipients, subject and Reply-To, and
 * takes its body from text(). text() writes the header lines, then each question (its text
 * converted by plainText()) with its answers and mark, then the address fields. digest() writes
 * one line per result, using the same time, score and address helpers. plainText() turns block
 * tags into line breaks and drops the other tags, then decodeEntities() resolves character
 * references before whitespace is collapsed.
 */
#include "mailreport.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The address fields of the page, in its order, with their German names.
const QList<QPair<QString, QString>> &addressLabels()
{
    // A function-local static is built once, on the first call, and shared after that. Its order
    // fixes the order of the address lines in both the single mail and the digest.
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("LVorname"), QStringLiteral("Vorname")}, {QStringLiteral("LName"), QStringLiteral("Name")},
        {QStringLiteral("LStrasse"), QStringLiteral("Straße")},  {QStringLiteral("LPLZ"), QStringLiteral("PLZ")},
        {QStringLiteral("LORT"), QStringLiteral("Ort")},         {QStringLiteral("LLAND"), QStringLiteral("Land")},
        {QStringLiteral("LEMAIL"), QStringLiteral("E-Mail")},
    };
    return labels;
}

QString decodeEntities(const QString &text)
{
    // Matches decimal references of up to 7 digits, hex references of up to 6 digits, and names of
    // 2 to 8 letters. A name missing from the table below is left as written.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("auml"), QStringLiteral("ä")},  {QStringLiteral("ouml"), QStringLiteral("ö")},
        {QStringLiteral("uuml"), QStringLiteral("ü")},  {QStringLiteral("Auml"), QStringLiteral("Ä")},
        {QStringLiteral("Ouml"), QStringLiteral("Ö")},  {QStringLiteral("Uuml"), QStringLiteral("Ü")},
        {QStringLiteral("szlig"), QStringLiteral("ß")}, {QStringLiteral("euro"), QStringLiteral("€")},
    };
    // out collects the text between matches plus each replacement. last marks the first character
    // not yet copied, so a skipped match is copied later as ordinary text.
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString replacement;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // For "#x41" the digits after the x are read in base 16, giving 65. For "#65"
            // everything after the # is read as decimal, also 65.
            const uint code = name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            // Zero, values past the Unicode range and the surrogate block 0xD800 to 0xDFFF produce
            // no character, so the reference stays in the text.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            replacement = named.value(name);
        }
        // A null replacement marks an unknown name or an invalid code point. Nothing is copied
        // here, so the match stays in the text.
        if (replacement.isNull())
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
    }
    // Copies the tail after the last replaced reference, or the whole text when nothing was
    // replaced.
    out += QStringView(text).mid(last);
    return out;
}

QString received(const QString &isoTime)
{
    // An unparsable time is shown as stored rather than dropped.
    const QDateTime time = QDateTime::fromString(isoTime, Qt::ISODate);
    return time.isValid() ? time.toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss 'UTC'")) : isoTime;
}

QString score(const MailReport::Input &in)
{
    // Rounds half up in integer arithmetic. With 2 right of 3 scored, (400 + 3) / 6 = 67. With
    // nothing scored the percentage is 0, which avoids a division by zero.
    const int percent = in.scored ? (in.right * 200 + in.scored) / (2 * in.scored) : 0;
    return QStringLiteral("%1 von %2 Fragen richtig (%3 %)").arg(in.right).arg(in.scored).arg(percent);
}

QStringList addressLines(const QJsonObject &address)
{
    QStringList lines;
    // Only the fields present in the object give a line, and each value is passed through
    // MailMessage::singleLine.
    for (const auto &[field, label] : addressLabels()) {
        if (address.contains(field))
            lines << QStringLiteral("%1: %2").arg(label, MailMessage::singleLine(address.value(field).toString()));
    }
    return lines;
}

QString mark(const QJsonValue &right)
{
    // A missing or non-boolean value counts as not graded, not as wrong.
    if (right.isBool())
        return right.toBool() ? QStringLiteral("richtig") : QStringLiteral("falsch");
    return QStringLiteral("nicht bewertet");
}

} // namespace

namespace MailReport {

QString plainText(const QString &html)
{
    // Opening and closing p, li and div tags, and br, become line breaks. The \b keeps tags such
    // as <pre> or <param> from matching as p.
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|p|/li|li|/div|div)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression lines(QStringLiteral("\\s*\\n\\s*"));
    QString s = html;
    // Line breaks in the source count as spaces, as in HTML, so only the tags in breaks start new
    // lines. "\r\n" is replaced first so that it becomes one space, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(breaks, QStringLiteral("\n"));
    // Tags are removed before entities are decoded, so an encoded &lt;b&gt; survives as literal
    // text instead of being stripped.
    s.remove(tags);
    s = decodeEntities(s);
    // Runs of spaces and tabs shrink to one. Then any whitespace around a break, including empty
    // lines, merges into a single "\n".
    s.replace(blanks, QStringLiteral(" "));
    s.replace(lines, QStringLiteral("\n"));
    return s.trimmed();
}

QString text(const Input &in)
{
    QStringList out;
    out << QStringLiteral("Ergebnis des Quiz \"%1\"").arg(in.subject);
    out << QStringLiteral("Formular: %1").arg(in.formId);
    out << QStringLiteral("Eingang: %1").arg(received(in.time));
    out << QStringLiteral("Ergebnis: %1").arg(score(in));
    int n = 0;
    for (const QJsonValue &v : in.questions) {
        const QJsonObject q = v.toObject();
        out << QString();
        QString question = plainText(q.value(QStringLiteral("text")).toString());
        // Later lines of a multi-line question are indented three spaces, under the text after the
        // number.
        question.replace(QLatin1Char('\n'), QLatin1String("\n   "));
        out << QStringLiteral("%1. %2").arg(++n).arg(question);
        QStringList answers;
        for (const QJsonValue &a : q.value(QStringLiteral("answers")).toArray())
            answers << a.toString();
        // Several answers are joined with " | ". An empty answers array prints "(keine)".
        out << QStringLiteral("   Antwort: %1").arg(answers.isEmpty() ? QStringLiteral("(keine)") : answers.join(QLatin1String(" | ")));
        out << QStringLiteral("   Bewertung: %1").arg(mark(q.value(QStringLiteral("right"))));
    }
    const QStringList address = addressLines(in.address);
    if (!address.isEmpty()) {
        out << QString() << QStringLiteral("Adresse:");
        out << address;
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

MailMessage digest(const QList<Input> &inputs, int remaining, int perHour, const QString &fromName, const QString &fromAddress,
                   const QString &to)
{
    QStringList out;
    out << QStringLiteral("An diese Adresse gingen in einer Stunde %1 Ergebnis-Mails; die Ergebnisse, die danach kamen, werden "
                          "einmal je Stunde in einer Sammelmail geschickt. Alle Antworten zeigt \"pruvex-server results\".")
               .arg(perHour);
    out << QString();
    int n = 0;
    for (const Input &in : inputs) {
        QString line = QStringLiteral("%1. %2, Formular %3, \"%4\": %5")
                           .arg(++n)
                           .arg(received(in.time), in.formId, MailMessage::singleLine(in.subject), score(in));
        const QStringList address = addressLines(in.address);
        if (!address.isEmpty())
            line += QStringLiteral("; ") + address.join(QLatin1String(", "));
        out << line;
    }
    // remaining counts the results not listed in this digest. The note appears only when it is
    // positive.
    if (remaining > 0)
        out << QString() << QStringLiteral("Weitere %1 Ergebnisse folgen mit der nächsten Sammelmail.").arg(remaining);
    MailMessage m;
    m.fromName = fromName;
    m.fromAddress = fromAddress;
    m.to = QStringList{to};
    // The subject counts only the listed inputs, not the remaining ones.
    m.subject = QStringLiteral("Sammelmail: %1 Quiz-Ergebnisse").arg(inputs.size());
    m.body = out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return m;
}

MailMessage message(const Input &in, const QString &fromName, const QString &fromAddress, const QStringList &to)
{
    MailMessage m;
    m.fromName = fromName;
    m.fromAddress = fromAddress;
    m.to = to;
    // A blank or all-whitespace subject falls back to one that names the form id.
    m.subject = in.subject.trimmed().isEmpty() ? QStringLiteral("Quiz-Ergebnis, Formular %1").arg(in.formId) : in.subject;
    const QString email = in.address.value(QStringLiteral("LEMAIL")).toString().trimmed();
    // Reply-To is set only when LEMAIL passes isAddress. The name joins first name and surname and
    // is trimmed, so a missing part leaves no stray space.
    if (MailMessage::isAddress(email)) {
        m.replyToAddress = email;
        m.replyToName = (in.address.value(QStringLiteral("LVorname")).toString() + QLatin1Char(' ')
                         + in.address.value(QStringLiteral("LName")).toString())
                            .trimmed();
    }
    m.body = text(in);
    return m;
}

} // namespace MailReport
