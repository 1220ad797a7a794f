#include "pagetext.h"

#include "htmlscanner.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

namespace PageText {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An "&" at i that the browser may read as the start of a character
// reference: a letter, a digit or "#" follows.
bool startsReference(const QString &text, qsizetype i)
{
    if (i + 1 >= text.size())
        return false;
    const QChar next = text[i + 1];
    return isAsciiLetter(next) || isAsciiDigit(next) || next == QLatin1Char('#');
}

// A "<" at i that opens a tag, an end tag, a comment or a declaration.
bool startsTag(const QString &text, qsizetype i)
{
    if (i + 1 >= text.size())
        return false;
    const QChar next = text[i + 1];
    return isAsciiLetter(next) || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?');
}

// The name of the raw-text element whose start tag begins at i, in lower
// case; empty for any other tag.
QString rawElementAt(QStringView s, qsizetype i)
{
    static const QString names[] = {QStringLiteral("script"),  QStringLiteral("style"),    QStringLiteral("textarea"),
                                    QStringLiteral("title"),   QStringLiteral("xmp"),      QStringLiteral("plaintext"),
                                    QStringLiteral("iframe"),  QStringLiteral("noembed"),  QStringLiteral("noframes"),
                                    QStringLiteral("noscript")};
    if (i + 1 >= s.size() || !isAsciiLetter(s[i + 1]))
        return {};
    for (const QString &name : names) {
        const qsizetype after = i + 1 + name.size();
        if (after < s.size() && s.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (s[after] == QLatin1Char('>') || s[after] == QLatin1Char('/') || s[after].isSpace()))
            return name;
    }
    return {};
}

// Whether the start tag at i ends with its ">" within s.
bool tagEnds(QStringView s, qsizetype i)
{
    HtmlScanner scanner;
    qsizetype at = scanner.read(s, i);
    while (at < s.size() && !scanner.inText() && !scanner.inRawElement())
        at = scanner.read(s, at);
    return scanner.inText() || scanner.inRawElement();
}

// The end of the script element whose start tag begins at i, or -1. The
// states in which a script that did not end was read at each place are kept
// in doomed: another script read in the same state at the same place cannot
// end either, so that many scripts without an end take linear time.
qsizetype scriptEnd(QStringView s, qsizetype i, std::vector<quint32> &doomed)
{
    const qsizetype n = s.size();
    HtmlScanner scanner;
    qsizetype at = scanner.read(s, i);
    while (at < n && !scanner.inText() && !scanner.inRawElement())
        at = scanner.read(s, at);
    std::vector<std::pair<qsizetype, int>> visited;
    while (at < n && scanner.inRawElement()) {
        const int state = scanner.state();
        if (!doomed.empty() && (doomed[size_t(at)] & (1u << state)))
            break;
        visited.emplace_back(at, state);
        at = scanner.read(s, at);
    }
    // The end tag, from its name to its ">".
    while (at < n && !scanner.inText() && !scanner.inRawElement())
        at = scanner.read(s, at);
    if (scanner.inText())
        return at;
    if (doomed.empty())
        doomed.resize(size_t(n) + 1, 0);
    for (const auto &[place, state] : visited)
        doomed[size_t(place)] |= 1u << state;
    return -1;
}

// Builds the escaped form of a text run by run: the stretches between the
// characters that change are copied whole, and a text in which nothing
// changes is returned itself, without a copy.
class RunCopy
{
public:
    explicit RunCopy(const QString &text)
        : m_text(text)
    {
    }
    // Puts replacement in place of the characters from..to (exclusive).
    void replace(qsizetype from, qsizetype to, QStringView replacement)
    {
        if (m_out.isNull())
            m_out.reserve(m_text.size() + 16);
        m_out.append(m_text.constData() + m_start, from - m_start);
        m_out.append(replacement);
        m_start = to;
    }
    QString result()
    {
        if (m_out.isNull())
            return m_text;
        m_out.append(m_text.constData() + m_start, m_text.size() - m_start);
        return std::move(m_out);
    }

private:
    const QString &m_text;
    QString m_out;
    qsizetype m_start = 0;
};

} // namespace

QString htmlText(const QString &text)
{
    RunCopy out(text);
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'&' && startsReference(text, i))
            out.replace(i, i + 1, u"&amp;");
        else if (c == u'<' && startsTag(text, i))
            out.replace(i, i + 1, u"&lt;");
    }
    return out.result();
}

QString htmlAttribute(const QString &text)
{
    RunCopy out(text);
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'"')
            out.replace(i, i + 1, u"&quot;");
        else if (c == u'&' && startsReference(text, i))
            out.replace(i, i + 1, u"&amp;");
        else if (c == u'<' && i + 1 < text.size() && p[i + 1] == QLatin1Char('!'))
            out.replace(i, i + 1, u"&lt;");
    }
    return out.result();
}

QString htmlEscaped(const QString &text)
{
    RunCopy out(text);
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (p[i].unicode()) {
        case u'<':
            out.replace(i, i + 1, u"&lt;");
            break;
        case u'>':
            out.replace(i, i + 1, u"&gt;");
            break;
        case u'&':
            out.replace(i, i + 1, u"&amp;");
            break;
        case u'"':
            out.replace(i, i + 1, u"&quot;");
            break;
        default:
            break;
        }
    }
    return out.result();
}

QString htmlMarkup(const QString &text)
{
    // Most texts hold no "<" at all; the search for one character is fast.
    if (!text.contains(QLatin1Char('<')))
        return text;
    const QStringView s(text);
    const qsizetype n = s.size();
    // Every tag and comment ends with ">": one that starts after the last
    // ">" cannot end. The same holds for a comment once one did not end,
    // and for an element whose end tag was missing once (not for a script,
    // whose "<!--" and "<script" change which end tag counts).
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    qsizetype openCommentFrom = n;
    QHash<QString, qsizetype> unendedElementFrom;
    std::vector<quint32> doomedScript;
    RunCopy out(text);
    qsizetype i = 0;
    while (i < n) {
        if (s[i] != QLatin1Char('<') || !HtmlScanner::opensConstruct(s, i)) {
            ++i;
            continue;
        }
        qsizetype end = -1;
        const bool comment = s.mid(i, 4) == QLatin1String("<!--");
        const bool shortComment = comment && (s.mid(i + 4, 1) == QLatin1String(">") || s.mid(i + 4, 2) == QLatin1String("->"));
        const QString element = rawElementAt(s, i);
        const auto unended = unendedElementFrom.constFind(element);
        const bool known = i > lastClose || (comment && !shortComment && i > openCommentFrom) ||
                           (!element.isEmpty() && unended != unendedElementFrom.cend() && i > *unended);
        if (!known)
            end = element == QLatin1String("script") ? scriptEnd(s, i, doomedScript) : HtmlScanner::constructEnd(s, i);
        if (end >= 0) {
            i = end;
            continue;
        }
        if (comment && !shortComment)
            openCommentFrom = std::min(openCommentFrom, i);
        // A start tag that ends while its element does not.
        if (!element.isEmpty() && element != QLatin1String("script") && tagEnds(s, i))
            unendedElementFrom.insert(element, std::min(unendedElementFrom.value(element, n), i));
        // Written so that it shows, and the text after it is read as text.
        out.replace(i, i + 1, u"&lt;");
        ++i;
    }
    return out.result();
}

QString markupAsAttribute(const QString &markup)
{
    // The text as the browser shows the markup once it is in the page.
    const QString html = htmlMarkup(markup);
    const QStringView s(html);
    QString out;
    out.reserve(html.size());
    HtmlScanner scanner;
    qsizetype i = 0;
    while (i < s.size()) {
        const bool text = scanner.inText();
        // The content of a textarea and an xmp element shows, that of the
        // other raw-text elements (script, style, title, ...) does not.
        const bool shownRaw = scanner.inRawElement() &&
                              (scanner.rawElement() == QLatin1String("textarea") || scanner.rawElement() == QLatin1String("xmp"));
        const bool literal = shownRaw && scanner.rawElement() == QLatin1String("xmp");
        const qsizetype next = scanner.read(s, i);
        const bool stays = text ? scanner.inText() : shownRaw && scanner.inRawElement();
        if (next == i + 1 && stays) {
            const QChar c = s[i];
            if (c == QLatin1Char('"'))
                out += QStringLiteral("&quot;");
            else if (c == QLatin1Char('&') && literal)
                out += QStringLiteral("&amp;");
            else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (!out.endsWith(QLatin1Char(' ')))
                    out += QLatin1Char(' ');
            } else
                out += c;
        }
        i = next;
    }
    return out.trimmed();
}

QString jsString(const QString &text)
{
    RunCopy out(text);
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (p[i].unicode()) {
        case u'\\':
            out.replace(i, i + 1, u"\\\\");
            break;
        case u'"':
            out.replace(i, i + 1, u"\\\"");
            break;
        case u'\r':
            out.replace(i, i + 1, u"\\r");
            break;
        case u'\n':
            out.replace(i, i + 1, u"\\n");
            break;
        case 0x2028:
            out.replace(i, i + 1, u"\\u2028");
            break;
        case 0x2029:
            out.replace(i, i + 1, u"\\u2029");
            break;
        case u'/':
            // "</" would end the script element in the middle of the string,
            // and "<!" would let a placeholder of the template in.
            if (i > 0 && p[i - 1] == QLatin1Char('<'))
                out.replace(i, i + 1, u"\\/");
            break;
        case u'!':
            if (i > 0 && p[i - 1] == QLatin1Char('<'))
                out.replace(i, i + 1, u"\\!");
            break;
        default:
            break;
        }
    }
    return out.result();
}

QString plainTextFor(const QString &text, HtmlScanner::Place place)
{
    using Place = HtmlScanner::Place;
    auto each = [&text](auto replacement) {
        RunCopy out(text);
        const QChar *p = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (const QStringView r = replacement(p[i].unicode()); !r.isNull())
                out.replace(i, i + 1, r);
        return out.result();
    };
    switch (place) {
    case Place::Text:
    case Place::EscapableRawText:
    case Place::RawText:
        return htmlText(text);
    case Place::DoubleQuoted:
        return htmlAttribute(text);
    case Place::SingleQuoted:
        return htmlAttribute(text).replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    case Place::Tag:
        return each([](char16_t c) -> QStringView {
            switch (c) {
            case u' ': return u"&#32;";
            case u'\t': return u"&#9;";
            case u'\n': return u"&#10;";
            case u'\r': return u"&#13;";
            case u'\f': return u"&#12;";
            case u'"': return u"&#34;";
            case u'&': return u"&#38;";
            case u'\'': return u"&#39;";
            case u'/': return u"&#47;";
            case u'<': return u"&#60;";
            case u'=': return u"&#61;";
            case u'>': return u"&#62;";
            case u'`': return u"&#96;";
            default: return {};
            }
        });
    case Place::Script:
        return jsString(text).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    case Place::Style:
        return each([](char16_t c) -> QStringView { return c == u'<' ? QStringView(u"\\3C ") : QStringView(); });
    case Place::Comment:
        return each([](char16_t c) -> QStringView {
            return c == u'-' ? QStringView(u"&#45;") : c == u'>' ? QStringView(u"&gt;") : QStringView();
        });
    }
    return text;
}

QString markupFor(const QString &text, HtmlScanner::Place place)
{
    return place == HtmlScanner::Place::Text ? htmlMarkup(text) : plainTextFor(text, place);
}

} // namespace PageText
