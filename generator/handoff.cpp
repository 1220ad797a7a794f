/*
 * Implements the hand-off text rule in both directions. encode writes every character outside
 * Latin-1 as a decimal reference, and for list items also the separators and a risky "&". scramble
 * XORs every code unit, and base64 wraps the resulting Latin-1 bytes. The readers undo these steps
 * in reverse order. A joined list must be split by splitItems before decodeText, because decoding
 * brings the separators back.
 */
#include "handoff.h"

#include "textcodec.h"

namespace Handoff {

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Appends "&#N;" for code point cp.
void appendReference(QString &out, char32_t cp)
{
    out += QStringLiteral("&#") + QString::number(uint(cp)) + QLatin1Char(';');
}

// item selects the list-item rule: separators and a final "&" are encoded too.
QString encode(const QString &text, bool item)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    QString out;
    qsizetype start = 0;
    // flush copies the unchanged stretch [start, end). out is allocated only at the first change,
    // so while nothing changes it stays null and the input can be returned as it is.
    auto flush = [&](qsizetype end) {
        if (out.isNull())
            out.reserve(n + 16);
        out.append(p + start, end - start);
    };
    // Only "&", the separators of an item and what lies outside Latin-1 can
    // change; the stretches between them are copied whole.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x100) {
            // A typed "&#" has its "&" written as "&#38;", so "&#65;" becomes "&#38;#65;", which
            // decodeText turns back into "&#65;" rather than "A"; an "&" not followed by "#" stays
            // as it is.
            const bool literalRef = c == u'&' && i + 1 < n && p[i + 1] == QLatin1Char('#');
            const bool separator = item && (c == listSeparator || c == itemSeparator);
            // An item's last "&" would stand before the next separator "#"
            // and read as the start of a reference.
            const bool lastAmpersand = item && c == u'&' && i + 1 == n;
            if (!literalRef && !separator && !lastAmpersand)
                continue;
            flush(i);
            appendReference(out, c);
            start = i + 1;
            continue;
        }
        flush(i);
        char32_t cp = c;
        // A complete surrogate pair becomes one reference for the whole code point, for example
        // U+1F600 as "&#128512;"; a lone surrogate is written as the number of its own code unit.
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, p[i + 1].unicode());
            ++i;
        }
        appendReference(out, cp);
        start = i + 1;
    }
    // A null out means no character needed a reference.
    if (out.isNull())
        return text;
    out.append(p + start, n - start);
    return out;
}
} // namespace

QString scramble(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        c = QChar(ushort(c.unicode() ^ scrambleKey));
    return s;
}

QString base64(const QString &text)
{
    return QString::fromLatin1(TextCodec::toLatin1(text).toBase64());
}

std::optional<QString> fromBase64(const QString &value)
{
    const QByteArray in = value.toLatin1();
    // With AbortOnBase64DecodingErrors, any character outside the alphabet yields nothing rather
    // than a partial result.
    const auto result = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Each byte maps to one character, giving the Latin-1 form in which the text was scrambled.
    return QString::fromLatin1(*result);
}

QString encodeText(const QString &text)
{
    return encode(text, false);
}

QString encodeItem(const QString &text)
{
    return encode(text, true);
}

QString sentFieldText(const QString &text, bool utf8Page)
{
    // On a UTF-8 page, or when no "&#" occurs, the text is returned unchanged.
    if (utf8Page || !text.contains(QLatin1String("&#")))
        return text;
    return QString(text).replace(QStringLiteral("&#"), QStringLiteral("&#38;#"));
}

QString decodeText(const QString &text)
{
    const qsizetype n = text.size();
    QString out;
    qsizetype start = 0;
    // The bound i + 3 < n ensures that "&#", at least one digit and a ";" can still fit.
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (text[i] != QLatin1Char('&') || text[i + 1] != QLatin1Char('#'))
            continue;
        qsizetype j = i + 2;
        char32_t cp = 0;
        // At most eight ASCII digits are read, because j - i <= 9 with j starting at i + 2; the
        // ASCII check excludes digits of other scripts that isDigit accepts, and eight digits
        // cannot overflow char32_t.
        while (j < n && j - i <= 9 && text[j].isDigit() && text[j].unicode() < 0x80) {
            cp = cp * 10 + char32_t(text[j].unicode() - u'0');
            ++j;
        }
        // Without digits, without ";", above U+10FFFF or in the surrogate range, the "&#" stays
        // literal and the scan continues at the next character.
        if (j == i + 2 || j >= n || text[j] != QLatin1Char(';') || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        out += QStringView(text).mid(start, i - start);
        // Not QString::fromUcs4, which drops a U+FEFF as a byte-order mark.
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        start = j + 1;
        // Together with the loop's ++i, this moves past the ";".
        i = j;
    }
    // start stays 0 only when no reference was replaced, because a replacement sets it to at least
    // 4.
    if (start == 0)
        return text;
    out += QStringView(text).mid(start);
    return out;
}

QString joinItems(const QStringList &items)
{
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += QChar(listSeparator);
        out += encodeItem(items[i]);
    }
    return out;
}

QStringList splitItems(const QString &joined)
{
    // The "#" of a reference "&#N;" follows its "&"; every other "#" joins.
    QStringList items;
    qsizetype start = 0;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        // Items "a&" and "b" join as "a&#38;#b": the "#" at index 2 follows "&" and belongs to the
        // reference, while the one at index 6 follows ";" and splits, giving "a&#38;" and "b".
        if (joined[i] == QChar(listSeparator) && (i == 0 || joined[i - 1] != QLatin1Char('&'))) {
            items << joined.mid(start, i - start);
            start = i + 1;
        }
    }
    // The last piece is always added, so an empty string gives one empty item.
    items << joined.mid(start);
    return items;
}

QString scrambledBase64(const QString &text)
{
    return base64(scramble(text));
}

std::optional<QString> unscrambleBase64(const QString &value)
{
    const auto latin1 = fromBase64(value);
    if (!latin1)
        return std::nullopt;
    // Base64 is removed first and the scrambling second, the reverse of scrambledBase64.
    return scramble(*latin1);
}

QString scrambledFlag(bool on)
{
    return scramble(on ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<bool> unscrambleFlag(const QString &scrambled)
{
    // Any value other than the two scrambled words gives nothing.
    const QString plain = scramble(scrambled);
    if (plain == QLatin1String("true"))
        return true;
    if (plain == QLatin1String("false"))
        return false;
    return std::nullopt;
}

QString hiddenField(const QString &name, const QString &value)
{
    QString out;
    appendHiddenField(out, name, value);
    return out;
}

void appendHiddenField(QString &out, const QString &name, const QString &value)
{
    // Neither name nor value is escaped; the two-space indent and the CR LF match the page's line
    // form.
    out += u"  <input type=\"hidden\" name=\"" + name + u"\" value=\"" + value + u"\">\r\n";
}

} // namespace Handoff
