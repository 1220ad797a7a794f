#include "pageencoding.h"

#include "textcodec.h"

namespace PageEncoding {

namespace {

void appendEscape(QString &out, char32_t cp, HtmlScanner::Place place)
{
    switch (place) {
    case HtmlScanner::Place::Script: {
        // The UTF-16 units, taken by hand: QString::fromUcs4 would drop a
        // U+FEFF as a byte-order mark.
        const char16_t units[2] = {QChar::requiresSurrogates(cp) ? QChar::highSurrogate(cp) : char16_t(cp), QChar::lowSurrogate(cp)};
        for (int k = 0; k < (QChar::requiresSurrogates(cp) ? 2 : 1); ++k)
            out += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(units[k]), 4, 16, QLatin1Char('0')).toUpper();
        break;
    }
    case HtmlScanner::Place::Style:
        out += QLatin1Char('\\') + QString::number(uint(cp), 16).toUpper() + QLatin1Char(' ');
        break;
    default:
        out += QStringLiteral("&#") + QString::number(uint(cp)) + QLatin1Char(';');
        break;
    }
}

bool held(char16_t c)
{
    return c < 0x80 || (!QChar::isSurrogate(c) && TextCodec::inCodePage(c));
}

// The code point at i and the number of code units it takes.
char32_t codePointAt(QStringView s, qsizetype i, int *units)
{
    if (QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    *units = 1;
    return s[i].unicode();
}

} // namespace

bool codePageHolds(QStringView text)
{
    for (const QChar c : text)
        if (!held(c.unicode()))
            return false;
    return true;
}

void appendEscaped(QString &out, QStringView text, HtmlScanner::Place place)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (held(text[i].unicode())) {
            ++i;
            continue;
        }
        out += text.mid(start, i - start);
        int units = 1;
        appendEscape(out, codePointAt(text, i, &units), place);
        i += units;
        start = i;
    }
    out += text.mid(start);
}

void appendEscapedHtml(QString &out, QStringView html, HtmlScanner &scanner)
{
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        if (held(html[i].unicode())) {
            i = scanner.read(html, i);
            continue;
        }
        // Such a character is no part of the markup: it is read alone
        // (after a state that hands it on to the next), in the same place.
        out += html.mid(start, i - start);
        int units = 1;
        appendEscape(out, codePointAt(html, i, &units), scanner.place());
        const qsizetype after = i + units;
        while (i < after)
            i = scanner.read(html, i);
        start = i;
    }
    out += html.mid(start);
}

QByteArray pageBytes(const QString &html, const QString &encoding)
{
    if (TextCodec::namesUtf8(encoding))
        return html.toUtf8();
    if (codePageHolds(html))
        return TextCodec::toCodePage(html);
    QString escaped;
    escaped.reserve(html.size() + html.size() / 8);
    HtmlScanner scanner;
    appendEscapedHtml(escaped, html, scanner);
    return TextCodec::toCodePage(escaped);
}

} // namespace PageEncoding
