#pragma once

#include <QByteArray>
#include <QString>

// The system's 8-bit code page is windows-1252 on every platform.
namespace TextCodec {

// Encodes in windows-1252; a character the code page cannot hold becomes "?".
QByteArray toCodePage(const QString &text);
QString fromCodePage(const QByteArray &bytes);
// ISO-8859-1 bytes; a character outside it becomes "?".
QByteArray toLatin1(const QString &text);

// True when a page declaring this encoding is read as UTF-8 by a browser:
// "utf-8" in any letter case, blanks around it, and the other names browsers
// know for it ("utf8", "unicode-1-1-utf-8", ...).
bool namesUtf8(const QString &encoding);

// Whether the 8-bit code page holds the character.
bool inCodePage(char32_t c);

} // namespace TextCodec
