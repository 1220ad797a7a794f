/*
 * Pulls two values out of raw request headers by plain string splitting: one cookie from a Cookie
 * header, and the client's address from X-Forwarded-For when the peer is a trusted proxy.
 */
#include "requestheaders.h"

namespace RequestHeaders {

QString cookieValue(const QString &header, const QString &name)
{
    for (const QString &part : header.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq) == name)
            return p.mid(eq + 1).trimmed();
    }
    return {};
}

QString clientAddress(const QString &peer, const QStringList &forwardedFor, const QStringList &trustedProxies)
{
    if (!trustedProxies.contains(peer))
        return peer;
    QStringList hops;
    for (const QString &header : forwardedFor)
        hops += header.split(QLatin1Char(','));
    // Walking from the end reaches first the hop that the nearest trusted proxy recorded; entries
    // further left were written earlier in the chain and are used only when every later hop is a
    // trusted proxy.
    for (auto it = hops.crbegin(); it != hops.crend(); ++it) {
        const QString hop = it->trimmed();
        if (!hop.isEmpty() && !trustedProxies.contains(hop))
            return hop;
    }
    return peer;
}

} // namespace RequestHeaders
