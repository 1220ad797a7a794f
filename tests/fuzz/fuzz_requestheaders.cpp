// The Cookie and X-Forwarded-For headers. The input's first line is the
// peer, the rest are X-Forwarded-For headers and, read whole, a Cookie
// header.

#include "fuzzsupport.h"
#include "requestheaders.h"

namespace {

const QStringList kTrusted{QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("10.0.0.2")};

void checkCookie(const QString &header, const QString &name)
{
    const QString value = RequestHeaders::cookieValue(header, name);
    if (value.contains(QLatin1Char(';')))
        FuzzSupport::fail("a cookie value holds a ';'");
    if (value != value.trimmed())
        FuzzSupport::fail("a cookie value keeps surrounding blanks");
    if (!value.isEmpty() && !header.contains(name))
        FuzzSupport::fail("a cookie is read that was not sent");

    // A cookie sent first is the one read; one sent last is read when no
    // other of its name came before.
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    if (RequestHeaders::cookieValue(name + QLatin1Char('=') + token + QStringLiteral("; ") + header, name) != token)
        FuzzSupport::fail("the first cookie of its name is not the one read");
    if (!header.contains(name) &&
        RequestHeaders::cookieValue(header + QStringLiteral("; ") + name + QLatin1Char('=') + token, name) != token)
        FuzzSupport::fail("a cookie after others is not found");
}

void checkAddress(const QString &peer, const QStringList &forwardedFor)
{
    const QString address = RequestHeaders::clientAddress(peer, forwardedFor, kTrusted);
    if (!kTrusted.contains(peer)) {
        if (address != peer)
            FuzzSupport::fail("a peer that is no trusted proxy chooses its own address");
        return;
    }
    // The expected hop: the last one, from the right, that is not a proxy.
    QString expected = peer;
    const QStringList hops = forwardedFor.join(QLatin1Char(',')).split(QLatin1Char(','));
    for (auto it = hops.crbegin(); it != hops.crend(); ++it)
        if (!it->trimmed().isEmpty() && !kTrusted.contains(it->trimmed())) {
            expected = it->trimmed();
            break;
        }
    if (address != expected)
        FuzzSupport::fail("not the last address before the trusted proxies");
    if (address != peer && (address.contains(QLatin1Char(',')) || address.isEmpty() || address != address.trimmed() ||
                            kTrusted.contains(address)))
        FuzzSupport::fail("the address is no single untrusted hop");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(FuzzSupport::bytesOf(data, size));
    QStringList lines = input.split(QLatin1Char('\n'));
    const QString first = lines.takeFirst();
    checkCookie(input, QStringLiteral("pruvex_captcha"));
    if (!first.isEmpty() && !first.contains(QLatin1Char(';')) && !first.contains(QLatin1Char('=')) && first == first.trimmed())
        checkCookie(lines.join(QLatin1Char('\n')), first);
    checkAddress(first, lines);
    checkAddress(QStringLiteral("127.0.0.1"), lines);
    return 0;
}
