#pragma once

#include <QString>
#include <QStringList>

// The request headers the quiz server reads itself: its captcha cookie and,
// behind a trusted reverse proxy, the participant's address.
namespace RequestHeaders {

// The value of the cookie name in a Cookie header ("a=1; b=2"), without
// surrounding blanks; empty when the header does not send it. The first of
// several with that name counts.
QString cookieValue(const QString &header, const QString &name);

// The participant's address: peer, or when peer is a trusted proxy the last
// hop of the X-Forwarded-For headers (each a comma-separated list, in the
// order received) that is not a trusted proxy itself. Without such a hop,
// peer.
QString clientAddress(const QString &peer, const QStringList &forwardedFor, const QStringList &trustedProxies);

} // namespace RequestHeaders
