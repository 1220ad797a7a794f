#pragma once

#include "htmlscanner.h"

#include <QString>

// Small pieces that every question kind writes into the page, and the
// escaping of texts for the place where they land. Each escaping changes
// only what would not stand for itself there, so that an ordinary text keeps
// every byte.
namespace PageText {

inline const QString CRLF = QStringLiteral("\r\n");
// The attribute that gives an input the style class "field".
inline const QString FieldClass = QStringLiteral(" class=\"field\" ");

// Plain text as element content: "&" that would start a character
// reference becomes "&amp;", "<" that would start a tag or a comment "&lt;".
QString htmlText(const QString &text);
// Plain text as the value of a double-quoted attribute: '"' becomes
// "&quot;", "&" as in htmlText, and "<!" becomes "&lt;!" so that no
// placeholder of the template is taken from it.
QString htmlAttribute(const QString &text);
// Every "<", ">", "&" and '"' as its entity, as QString::toHtmlEscaped does,
// without a copy of a text that holds none of them.
QString htmlEscaped(const QString &text);
// A text the user edits as HTML stays markup, but nothing in it reaches
// past its end: a tag, comment or declaration that does not end within the
// text, and the start tag of a raw-text element (script, style, textarea,
// title, xmp, plaintext, iframe, noembed, noframes, noscript) whose end tag
// the text lacks, get their "<" written as "&lt;", so that they show instead
// of hiding the rest of the page. Complete elements stay markup.
QString htmlMarkup(const QString &text);
// The text that the browser shows of HTML markup (after htmlMarkup), for an
// attribute such as alt: tags, comments and the content of scripts, style
// sheets and other hidden raw-text elements left out, line breaks as
// blanks, '"' as "&quot;"; character references stay.
QString markupAsAttribute(const QString &markup);
// Any text as the content of a double-quoted JavaScript string literal:
// backslash, '"', CR, LF, U+2028 and U+2029 escaped, "</" as "<\/" and
// "<!" as "<\!".
QString jsString(const QString &text);

// A plain text for the place where its placeholder stands: element content
// and title as htmlText, a double-quoted attribute value as htmlAttribute,
// a single-quoted one also with "'" as "&#39;", an unquoted one or the
// inside of a tag with every character that would end the value as a
// numeric reference, a script as the content of a string literal (jsString
// with "'" as "\'"), a style sheet with "<" as the CSS escape "\3C ", a
// comment with "-" and ">" as references, so that it cannot end there.
QString plainTextFor(const QString &text, HtmlScanner::Place place);
// An HTML text for the place where its placeholder stands: htmlMarkup in
// element content, elsewhere as a plain text.
QString markupFor(const QString &text, HtmlScanner::Place place);

} // namespace PageText
