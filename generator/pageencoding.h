#pragma once

#include "htmlscanner.h"

#include <QByteArray>
#include <QString>

// The exported page in the encoding it declares. On an 8-bit page a
// character that the code page cannot hold is written as the page's
// language writes it where it stands: "\\uXXXX" in a script, a CSS escape
// "\\X " in a style sheet, "&#N;" everywhere else.
namespace PageEncoding {

// Whether the 8-bit code page holds every character of text.
bool codePageHolds(QStringView text);
// Appends text, which stands in place as a whole, with its characters
// outside the code page escaped.
void appendEscaped(QString &out, QStringView text, HtmlScanner::Place place);
// Appends HTML, read on from where scanner stands, with each character
// outside the code page escaped for the place where the scanner finds it.
void appendEscapedHtml(QString &out, QStringView html, HtmlScanner &scanner);

// The bytes of a page written as a whole (not by the page generator, which
// makes its bytes itself, see generatePage): UTF-8 without byte-order mark
// when encoding names UTF-8, otherwise the 8-bit code page with the
// characters it cannot hold escaped where the HTML puts them.
QByteArray pageBytes(const QString &html, const QString &encoding);

} // namespace PageEncoding
