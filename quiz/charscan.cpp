/*
 * Finds the first byte of an XML text that needs a closer look.
 */
#include "charscan.h"

#include <algorithm>

qsizetype indexOfControlNonAsciiOrBang(QByteArrayView text, qsizetype from)
{
    // Read unsigned so non-ASCII bytes exceed 0x7F.
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = std::max<qsizetype>(from, 0); i < n; ++i)
        if (p[i] < 0x20 || p[i] > 0x7F || (p[i] == '<' && i + 1 < n && p[i + 1] == '!'))
            return i;
    return -1;
}
