#include "linebreaks.h"

namespace LineBreaks {

namespace {

// Whether text holds a CR that no LF follows or an LF that no CR precedes:
// at each pair of neighbours, an LF on the right goes with a CR on the left.
// Checked in blocks of fixed length without branches, which the compiler
// turns into vector instructions, since most texts (a whole page, say) have
// none.
bool hasLoneBreak(const char16_t *p, qsizetype n)
{
    if (n == 0)
        return false;
    if (p[0] == u'\n' || p[n - 1] == u'\r')
        return true;
    constexpr qsizetype kBlock = 32;
    qsizetype i = 1;
    for (; i + kBlock <= n; i += kBlock) {
        unsigned lone = 0;
        for (qsizetype k = i; k < i + kBlock; ++k)
            lone |= unsigned(p[k] == u'\n') ^ unsigned(p[k - 1] == u'\r');
        if (lone)
            return true;
    }
    for (; i < n; ++i)
        if ((p[i] == u'\n') != (p[i - 1] == u'\r'))
            return true;
    return false;
}

} // namespace

QString toCrLf(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    if (!hasLoneBreak(reinterpret_cast<const char16_t *>(p), n))
        return text;
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A CR that no LF follows, or an LF that no CR precedes.
        const bool loneCr = p[i] == QLatin1Char('\r') && (i + 1 == n || p[i + 1] != QLatin1Char('\n'));
        const bool loneLf = p[i] == QLatin1Char('\n') && (i == 0 || p[i - 1] != QLatin1Char('\r'));
        if (!loneCr && !loneLf)
            continue;
        if (out.isNull())
            out.reserve(n + n / 32 + 2);
        out.append(p + start, i - start);
        out += QLatin1String("\r\n");
        start = i + 1;
    }
    if (out.isNull())
        return text;
    out.append(p + start, n - start);
    return out;
}

QString toWidget(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace LineBreaks
