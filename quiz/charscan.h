#pragma once

#include <QByteArrayView>

// The first index at or after from of a byte below 0x20 or above 0x7F, or
// of a "<" followed by "!" (a comment, a CDATA section or a declaration
// starts there), or -1: the rest of an XML document needs no closer look
// before it is parsed.
qsizetype indexOfControlNonAsciiOrBang(QByteArrayView text, qsizetype from);
