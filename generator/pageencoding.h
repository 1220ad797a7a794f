#pragma once

#include <QByteArray>
#include <QString>

// The exported page in the encoding it declares.
namespace PageEncoding {

// The page with every character that the 8-bit code page cannot hold
// written as the page's language writes it: "\\uXXXX" inside a script
// element, a CSS escape "\\X " inside a style element, "&#N;" everywhere
// else.
QString withCodePageEscapes(const QString &page);

// The bytes of an exported page, in the encoding it declares: UTF-8 without
// byte-order mark when encoding names UTF-8, otherwise the 8-bit code page,
// with the characters it cannot hold escaped (withCodePageEscapes), so that
// none is lost.
QByteArray pageBytes(const QString &page, const QString &encoding);

} // namespace PageEncoding
