#include "linebreaks.h"

namespace LineBreaks {

namespace {

// Whether text holds a CR that no LF follows or an LF that no CR precedes:
// at each pair of neighbours, an LF on the right goes with a CR on the left.
bool hasLoneBreak(const QChar *p, qsizetype n)
{
    if (n == 0)
        return false;
    bool lone = p[0] == QLatin1Char('\n') || p[n - 1] == QLatin1Char('\r');
    for (qsizetype i = 1; i < n; ++i)
        lone |= (p[i] == QLatin1Char('\n')) != (p[i - 1] == QLatin1Char('\r'));
    return lone;
}

} // namespace

QString toCrLf(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    if (!hasLoneBreak(p, n))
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
