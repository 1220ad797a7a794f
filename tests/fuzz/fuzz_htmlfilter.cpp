// The filter of question texts for the result page: whatever the text,
// the result holds only the allowed tags with their allowed attributes,
// no script, no event handler and no address other than http, https and
// mailto; its tags are balanced, and filtering it again changes nothing.
// Plain text escaping leaves no character that means something in HTML.

#include "fuzzsupport.h"
#include "htmlfilter.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Reverses the five references the filter and escape use, with "&amp;" last so that "&amp;lt;"
// becomes "&lt;" and not "<".
QString unescapeAttribute(QString v)
{
    return v.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Decides whether one attribute may stand on one tag, judging the value after unescaping, since
// that is what a browser would see.
bool allowedAttribute(const QString &tag, const QString &name, const QString &value)
{
    const QString v = unescapeAttribute(value).toLower();
    const bool web = v.startsWith(QLatin1String("http://")) || v.startsWith(QLatin1String("https://"));
    if (tag == QLatin1String("a"))
        return (name == QLatin1String("href") && (web || v.startsWith(QLatin1String("mailto:")))) ||
               (name == QLatin1String("rel") && v == QLatin1String("noopener noreferrer"));
    if (tag == QLatin1String("img"))
        return (name == QLatin1String("src") && web) || (name == QLatin1String("alt") && v.isEmpty());
    if (tag == QLatin1String("font"))
        return name == QLatin1String("color") && !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('('));
    if (tag == QLatin1String("span"))
        return name == QLatin1String("style") && v.startsWith(QLatin1String("color: ")) && !v.contains(QLatin1Char(';')) &&
               !v.contains(QLatin1Char('('));
    // Every attribute of every other tag, including the tags allowed without attributes, is
    // refused.
    return false;
}

// Walks the filtered text character by character, checking each '<' against the tag pattern and
// keeping a stack of open tags to prove nesting.
void checkFiltered(const QString &out)
{
    static const QStringList allowed = {QStringLiteral("b"),  QStringLiteral("i"),  QStringLiteral("u"),    QStringLiteral("strong"),
                                        QStringLiteral("em"), QStringLiteral("p"),  QStringLiteral("ul"),   QStringLiteral("ol"),
                                        QStringLiteral("li"), QStringLiteral("span"), QStringLiteral("font"), QStringLiteral("a")};
    // Every "<" starts a tag the filter writes: lower-case name, attributes
    // with double quotes, no "<", ">" or '"' inside a value.
    static const QRegularExpression tag(QStringLiteral("\\G<(/?)([a-z]+)((?: [a-z]+=\"[^\"<>]*\")*)>"));
    static const QRegularExpression attribute(QStringLiteral(" ([a-z]+)=\"([^\"]*)\""));
    // Accepts decimal references of up to 7 digits, hex ones of up to 6 and named ones of 2 to 32
    // characters, each closed by ';'.
    static const QRegularExpression reference(QStringLiteral("\\G&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z][a-zA-Z0-9]{1,31});"));
    QStringList open;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Quotes and '>' inside a tag are never seen here, because the loop jumps past each
        // matched tag.
        if (c == QLatin1Char('>') || c == QLatin1Char('"'))
            FuzzSupport::fail("a '>' or '\"' stands outside a tag");
        if (c == QLatin1Char('&') && !reference.match(out, i).hasMatch())
            FuzzSupport::fail("a bare '&' stands in the text");
        if (c != QLatin1Char('<'))
            continue;
        // \G anchors the match at i, so the tag must start exactly at this '<' and not later in
        // the text.
        const auto m = tag.match(out, i);
        if (!m.hasMatch())
            FuzzSupport::fail("a '<' that starts no allowed tag");
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2);
        // br and img are accepted only as opening tags and are never pushed, since they have no
        // closing tag.
        if (name == QLatin1String("br") || name == QLatin1String("img")) {
            if (closing)
                FuzzSupport::fail("a closing tag of an empty element");
        } else if (!allowed.contains(name)) {
            FuzzSupport::fail("a tag outside the allowed ones");
        } else if (closing) {
            // Closing tags must match the most recently opened one, e.g. "<b><i></b>" fails
            // because "i" is on top.
            if (open.isEmpty() || open.takeLast() != name)
                FuzzSupport::fail("a closing tag that does not match the open one");
        } else {
            open << name;
        }
        if (closing && !m.captured(3).isEmpty())
            FuzzSupport::fail("attributes on a closing tag");
        auto it = attribute.globalMatch(m.captured(3));
        while (it.hasNext()) {
            const auto a = it.next();
            if (!allowedAttribute(name, a.captured(1), a.captured(2)))
                FuzzSupport::fail("an attribute that is not allowed (event handler, script address, style)");
        }
        // Set to the tag's last character so the loop's ++i resumes right after its '>'.
        i = m.capturedEnd() - 1;
    }
    // Any tag still on the stack at the end was never closed.
    if (!open.isEmpty())
        FuzzSupport::fail("a tag is left open");
}

// Checks that escaping removes every character with meaning in HTML and that unescapeAttribute
// gives the text back, which holds only if escape writes exactly the five references
// unescapeAttribute reverses.
void checkEscape(const QString &text)
{
    const QString escaped = HtmlFilter::escape(text);
    for (const char c : {'<', '>', '"', '\''})
        if (escaped.contains(QLatin1Char(c)))
            FuzzSupport::fail("escaped text keeps a character that means something in HTML");
    if (unescapeAttribute(escaped) != text)
        FuzzSupport::fail("escaped text does not read back as the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(FuzzSupport::bytesOf(data, size));
    const QString out = HtmlFilter::questionText(html);
    checkFiltered(out);
    // The filter must be idempotent, so filtering output that is stored or shown again cannot
    // alter it.
    if (HtmlFilter::questionText(out) != out)
        FuzzSupport::fail("filtering a filtered text changes it");
    // Escaping is checked on the raw input, not on the filtered output.
    checkEscape(html);
    return 0;
}
