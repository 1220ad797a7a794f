/*
 * Follows the states of the HTML tokenizer far enough to know, at any position, whether the next
 * character falls in text, a tag, a quoted attribute value, a comment or raw element content. read
 * takes one step from index i and returns the next index to read, updating m_state, m_tagName,
 * m_endTag and m_rawName; it records tag names but no attributes. place and inRawElement classify
 * the current state. On a start tag's ">", endOfTag decides which content state follows.
 * constructEnd runs a fresh scanner from a "<" until it is back in text.
 */
#include "htmlscanner.h"

namespace {

// Only ASCII letters open a tag after "<"; "<é" stays text.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The white space that ends a tag name or an attribute.
bool isTagSpace(QChar c)
{
    // Vertical tab is not among these characters, so it does not end a tag name.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

bool endsTagName(QChar c)
{
    return isTagSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>');
}

// Compared exactly against m_tagName, which is lowercased, and case-insensitively by endTagOf.
const QString kScript = QStringLiteral("script");

} // namespace

// Every state maps to where the next character would land; style content is told apart from other
// raw text by m_rawName, and plaintext counts as raw text.
HtmlScanner::Place HtmlScanner::place() const
{
    switch (m_state) {
    case State::Data:
        return Place::Text;
    case State::RcData:
        return Place::EscapableRawText;
    case State::RawText:
        return m_rawName == QLatin1String("style") ? Place::Style : Place::RawText;
    case State::Plaintext:
        return Place::RawText;
    case State::ScriptData:
    case State::ScriptEscaped:
    case State::ScriptEscapedDash:
    case State::ScriptEscapedDashDash:
    case State::ScriptDoubleEscaped:
    case State::ScriptDoubleEscapedDash:
    case State::ScriptDoubleEscapedDashDash:
        return Place::Script;
    case State::AttributeValueDoubleQuoted:
        return Place::DoubleQuoted;
    case State::AttributeValueSingleQuoted:
        return Place::SingleQuoted;
    case State::TagName:
    case State::BeforeAttributeName:
    case State::AttributeName:
    case State::AfterAttributeName:
    case State::BeforeAttributeValue:
    case State::AttributeValueUnquoted:
    case State::AfterAttributeValueQuoted:
    case State::SelfClosingStartTag:
        return Place::Tag;
    case State::CommentStart:
    case State::CommentStartDash:
    case State::Comment:
    case State::CommentEndDash:
    case State::CommentEnd:
    case State::CommentEndBang:
    case State::BogusComment:
        return Place::Comment;
    }
    // Reached only for a value outside the enumeration.
    return Place::Text;
}

// True in the content of title, textarea, the raw-text elements, plaintext and script, where a "<"
// opens nothing except the matching end tag.
bool HtmlScanner::inRawElement() const
{
    switch (m_state) {
    case State::RcData:
    case State::RawText:
    case State::Plaintext:
    case State::ScriptData:
    case State::ScriptEscaped:
    case State::ScriptEscapedDash:
    case State::ScriptEscapedDashDash:
    case State::ScriptDoubleEscaped:
    case State::ScriptDoubleEscapedDash:
    case State::ScriptDoubleEscapedDashDash:
        return true;
    default:
        return false;
    }
}

// For s = "</STYLE>", i = 0 and name "style", after = 7, the name matches case-insensitively and
// s[7] is ">", so 7 is returned. The character at after must exist, so an end tag cut off at the
// end of s gives -1.
qsizetype HtmlScanner::endTagOf(QStringView s, qsizetype i, QStringView name)
{
    const qsizetype after = i + 2 + name.size();
    if (after >= s.size() || s[i] != QLatin1Char('<') || s[i + 1] != QLatin1Char('/'))
        return -1;
    if (s.mid(i + 2, name.size()).compare(name, Qt::CaseInsensitive) != 0 || !endsTagName(s[after]))
        return -1;
    return after;
}

// Called on the ">" that closes any tag: it always returns to Data, and only a start tag can then
// switch into the content state of the named element.
void HtmlScanner::endOfTag()
{
    m_state = State::Data;
    m_rawName.clear();
    if (m_endTag)
        return;
    // The elements whose content the tokenizer reads as text.
    static const QString rcData[] = {QStringLiteral("title"), QStringLiteral("textarea")};
    static const QString rawText[] = {QStringLiteral("style"), QStringLiteral("xmp"), QStringLiteral("iframe"), QStringLiteral("noembed"),
                                      QStringLiteral("noframes"), QStringLiteral("noscript")};
    // Exact comparison suffices because TagName lowercased each character of the name.
    for (const QString &name : rcData)
        if (m_tagName == name)
            m_state = State::RcData;
    for (const QString &name : rawText)
        if (m_tagName == name)
            m_state = State::RawText;
    if (m_tagName == kScript)
        m_state = State::ScriptData;
    else if (m_tagName == QLatin1String("plaintext"))
        m_state = State::Plaintext;
    // m_rawName keeps the element whose end tag closes the content, and RcData and RawText search
    // only for that name.
    if (m_state != State::Data)
        m_rawName = m_tagName;
}

// Branches that return i leave the same character to be read again in the new state; others skip
// over characters already examined. i must be less than s.size().
qsizetype HtmlScanner::read(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    // The name was matched by endTagOf and skipped, so m_tagName is preset and reading continues
    // in TagName, where anything up to ">" is handled like the rest of a tag.
    auto startEndTag = [this](qsizetype after) {
        // The end tag of the raw-text element: its name is read, the rest
        // of the tag follows as in any tag.
        m_tagName = m_rawName;
        m_endTag = true;
        m_state = State::TagName;
        return after;
    };
    switch (m_state) {
    case State::Data:
        // A "<" at the end of s, or one followed by any other character, stays text.
        if (c == QLatin1Char('<') && i + 1 < n) {
            const QChar next = s[i + 1];
            if (isAsciiLetter(next)) {
                m_state = State::TagName;
                m_tagName.clear();
                m_endTag = false;
                // Returning i + 1 leaves the first letter for TagName to add to the name.
                return i + 1;
            }
            if (next == QLatin1Char('/')) {
                if (i + 2 < n && isAsciiLetter(s[i + 2])) {
                    m_state = State::TagName;
                    m_tagName.clear();
                    m_endTag = true;
                    return i + 2;
                }
                if (i + 2 < n && s[i + 2] == QLatin1Char('>'))
                    return i + 3; // "</>" is dropped
                // "</" before a non-letter, or at the end of s, becomes a bogus comment that lasts
                // to the next ">".
                m_state = State::BogusComment;
                return i + 2;
            }
            if (next == QLatin1Char('!')) {
                // "<!" without "--", a doctype for example, is also read as a bogus comment.
                if (s.mid(i + 2, 2) == QLatin1String("--")) {
                    m_state = State::CommentStart;
                    return i + 4;
                }
                m_state = State::BogusComment;
                return i + 2;
            }
            if (next == QLatin1Char('?')) {
                m_state = State::BogusComment;
                // Returning i + 1 makes the "?" the first character of the bogus comment.
                return i + 1;
            }
        }
        return i + 1;
    case State::RcData:
    case State::RawText:
        if (c == QLatin1Char('<')) {
            const qsizetype after = endTagOf(s, i, m_rawName);
            if (after >= 0)
                return startEndTag(after);
        }
        return i + 1;
    case State::Plaintext:
        // Plaintext never ends: everything up to the end of s is text.
        return i + 1;
    case State::ScriptData:
        if (c == QLatin1Char('<')) {
            const qsizetype after = endTagOf(s, i, kScript);
            if (after >= 0)
                return startEndTag(after);
            // Entering at the two-dash state means "<!-->" returns to script data at once.
            if (s.mid(i, 4) == QLatin1String("<!--")) {
                m_state = State::ScriptEscapedDashDash;
                return i + 4;
            }
        }
        return i + 1;
    case State::ScriptEscaped:
    case State::ScriptEscapedDash:
    case State::ScriptEscapedDashDash:
        if (c == QLatin1Char('<')) {
            const qsizetype after = endTagOf(s, i, kScript);
            if (after >= 0)
                return startEndTag(after);
            // "<script" inside "<!--" of a script: its "</script>" no longer ends the element.
            if (i + 7 < n && s.mid(i + 1, 6).compare(kScript, Qt::CaseInsensitive) == 0 && endsTagName(s[i + 7])) {
                m_state = State::ScriptDoubleEscaped;
                return i + 8;
            }
            m_state = State::ScriptEscaped;
            return i + 1;
        }
        if (c == QLatin1Char('-')) {
            // Counts up to two dashes; further dashes keep the two-dash state.
            m_state = m_state == State::ScriptEscaped ? State::ScriptEscapedDash : State::ScriptEscapedDashDash;
            return i + 1;
        }
        // Only "-->" leaves the escaped stretch; any other character resets the dash count.
        m_state = c == QLatin1Char('>') && m_state == State::ScriptEscapedDashDash ? State::ScriptData : State::ScriptEscaped;
        return i + 1;
    case State::ScriptDoubleEscaped:
    case State::ScriptDoubleEscapedDash:
    case State::ScriptDoubleEscapedDashDash:
        if (c == QLatin1Char('<')) {
            const qsizetype after = endTagOf(s, i, kScript);
            // This returns only to the escaped state, so the next "</script" then ends the
            // element; after + 1 also skips the character after the name.
            if (after >= 0) {
                m_state = State::ScriptEscaped;
                return after + 1;
            }
            m_state = State::ScriptDoubleEscaped;
            return i + 1;
        }
        if (c == QLatin1Char('-')) {
            m_state = m_state == State::ScriptDoubleEscaped ? State::ScriptDoubleEscapedDash : State::ScriptDoubleEscapedDashDash;
            return i + 1;
        }
        // A "-->" leaves both escapes at once and returns to script data.
        m_state = c == QLatin1Char('>') && m_state == State::ScriptDoubleEscapedDashDash ? State::ScriptData : State::ScriptDoubleEscaped;
        return i + 1;
    case State::TagName:
        // Names are collected lowercased; a "/" or ">" ends the name, and so does tag white space.
        if (isTagSpace(c))
            m_state = State::BeforeAttributeName;
        else if (c == QLatin1Char('/'))
            m_state = State::SelfClosingStartTag;
        else if (c == QLatin1Char('>'))
            endOfTag();
        else
            m_tagName += c.toLower();
        return i + 1;
    case State::BeforeAttributeName:
        if (isTagSpace(c))
            return i + 1;
        if (c == QLatin1Char('/') || c == QLatin1Char('>')) {
            m_state = State::AfterAttributeName;
            // Returning i hands the "/" or ">" to AfterAttributeName.
            return i;
        }
        m_state = State::AttributeName;
        return i + 1; // an "=" here starts the name
    case State::AttributeName:
        if (isTagSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>')) {
            m_state = State::AfterAttributeName;
            // The name ends, and the same character is read again in AfterAttributeName.
            return i;
        }
        if (c == QLatin1Char('='))
            m_state = State::BeforeAttributeValue;
        return i + 1;
    case State::AfterAttributeName:
        if (isTagSpace(c))
            return i + 1;
        if (c == QLatin1Char('/'))
            m_state = State::SelfClosingStartTag;
        else if (c == QLatin1Char('='))
            m_state = State::BeforeAttributeValue;
        else if (c == QLatin1Char('>'))
            endOfTag();
        else
            m_state = State::AttributeName;
        return i + 1;
    case State::BeforeAttributeValue:
        if (isTagSpace(c))
            return i + 1;
        if (c == QLatin1Char('"'))
            m_state = State::AttributeValueDoubleQuoted;
        else if (c == QLatin1Char('\''))
            m_state = State::AttributeValueSingleQuoted;
        else if (c == QLatin1Char('>'))
            endOfTag();
        else {
            m_state = State::AttributeValueUnquoted;
            // Returning i lets the unquoted-value state read the value's first character.
            return i;
        }
        return i + 1;
    case State::AttributeValueDoubleQuoted:
        // Only the matching quote ends a quoted value, so a ">" inside it does not close the tag.
        if (c == QLatin1Char('"'))
            m_state = State::AfterAttributeValueQuoted;
        return i + 1;
    case State::AttributeValueSingleQuoted:
        if (c == QLatin1Char('\''))
            m_state = State::AfterAttributeValueQuoted;
        return i + 1;
    case State::AttributeValueUnquoted:
        if (isTagSpace(c))
            m_state = State::BeforeAttributeName;
        else if (c == QLatin1Char('>'))
            endOfTag();
        return i + 1;
    case State::AfterAttributeValueQuoted:
        if (isTagSpace(c)) {
            m_state = State::BeforeAttributeName;
            return i + 1;
        }
        if (c == QLatin1Char('/')) {
            m_state = State::SelfClosingStartTag;
            return i + 1;
        }
        if (c == QLatin1Char('>')) {
            endOfTag();
            return i + 1;
        }
        // A character right after the closing quote starts a new attribute without any space and
        // is read again.
        m_state = State::BeforeAttributeName;
        return i;
    case State::SelfClosingStartTag:
        if (c == QLatin1Char('>')) {
            endOfTag();
            return i + 1;
        }
        m_state = State::BeforeAttributeName;
        // A "/" not followed by ">" is ignored, and the character is read again as the start of an
        // attribute.
        return i;
    case State::CommentStart:
        if (c == QLatin1Char('-'))
            m_state = State::CommentStartDash;
        else if (c == QLatin1Char('>'))
            m_state = State::Data; // "<!-->"
        else
            m_state = State::Comment;
        // Any other character is read again as the comment's first character.
        return c == QLatin1Char('-') || c == QLatin1Char('>') ? i + 1 : i;
    case State::CommentStartDash:
        if (c == QLatin1Char('-')) {
            m_state = State::CommentEnd;
            return i + 1;
        }
        if (c == QLatin1Char('>')) {
            m_state = State::Data; // "<!--->"
            return i + 1;
        }
        m_state = State::Comment;
        return i;
    case State::Comment:
        if (c == QLatin1Char('-'))
            m_state = State::CommentEndDash;
        return i + 1;
    case State::CommentEndDash:
        if (c == QLatin1Char('-')) {
            m_state = State::CommentEnd;
            return i + 1;
        }
        m_state = State::Comment;
        return i;
    case State::CommentEnd:
        if (c == QLatin1Char('>'))
            m_state = State::Data;
        else if (c == QLatin1Char('!'))
            m_state = State::CommentEndBang;
        else if (c != QLatin1Char('-')) {
            m_state = State::Comment;
            return i;
        }
        return i + 1;
    case State::CommentEndBang:
        // "--!-" returns to a dash, and "--!>" ends the comment.
        if (c == QLatin1Char('-')) {
            m_state = State::CommentEndDash;
            return i + 1;
        }
        if (c == QLatin1Char('>')) {
            m_state = State::Data;
            return i + 1;
        }
        m_state = State::Comment;
        return i;
    case State::BogusComment:
        if (c == QLatin1Char('>'))
            m_state = State::Data;
        return i + 1;
    }
    // Reached only for a state outside the enumeration.
    return i + 1;
}

// True exactly for the characters after "<" that make the Data state leave text or drop the "</>".
bool HtmlScanner::opensConstruct(QStringView s, qsizetype i)
{
    if (s[i] != QLatin1Char('<') || i + 1 >= s.size())
        return false;
    const QChar next = s[i + 1];
    return isAsciiLetter(next) || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?');
}

// A fresh scanner starts in Data at i; the index where inText holds again lies just past the
// construct, or -1 is returned when s ends first. For "<b>x" at i = 0 the steps return 1, 2 and 3,
// and ">" has restored Data.
qsizetype HtmlScanner::constructEnd(QStringView s, qsizetype i)
{
    HtmlScanner scanner;
    qsizetype at = scanner.read(s, i);
    while (!scanner.inText()) {
        if (at >= s.size())
            return -1;
        at = scanner.read(s, at);
    }
    return at;
}
