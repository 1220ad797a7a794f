/*
 * Talks JSON over HTTP(S) to a quiz server for login, listing, publishing and logout, one request
 * at a time. send aborts any running request, resets the per-call flags, builds the request and
 * arms a single-shot timeout. A user's abort, the timeout and an oversized answer all end in
 * QNetworkReply::abort, told apart later by m_cancelled, m_timedOut and m_tooLarge. onFinished
 * accepts only the current reply, and interpret turns its status, errors and body into a Reply
 * with a Failure kind and a message for the user. Login tokens and plain-http answers are kept per
 * base address in process-wide tables.
 */
#include "publishclient.h"

#include "webaddress.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>

namespace {

// User name and token kept together per base address.
struct Login {
    QString user;
    QString token;
};

// Only for the running editor: nothing of it is ever written to disk.
QHash<QString, Login> &logins()
{
    static QHash<QString, Login> map;
    return map;
}

// Per base address, the user's answer whether to go on over plain http; a missing entry means not
// yet asked.
QHash<QString, bool> &plainHttpAnswers()
{
    static QHash<QString, bool> map;
    return map;
}

// A JSON answer is small; a server that sends more is cut off.
constexpr qint64 kMaximumAnswer = 16 * 1024 * 1024;

QString hostOf(const QString &base)
{
    const QUrl url(base);
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

} // namespace

PublishClient::PublishClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A timeout with no running reply does nothing; otherwise the flag makes interpret report
        // a timeout rather than a cancel.
        if (!m_reply)
            return;
        m_timedOut = true;
        m_reply->abort();
    });
}

PublishClient::~PublishClient()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal that abort raises from calling back into
        // this object while it is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString PublishClient::baseAddress(const QString &typed)
{
    QUrl url = WebAddress::fromTyped(typed);
    // An empty result means the typed text gave no usable address.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QString path = url.path();
    if (path.endsWith(QLatin1String("quiz.php")))
        path.chop(8);
    // The base must end in a slash because send appends paths such as "api/login" directly.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    // User info in the typed address is dropped, so it never reaches the request or the login
    // table keys.
    url.setUserInfo(QString());
    return url.toString(QUrl::FullyEncoded);
}

bool PublishClient::isPlainRemote(const QString &base)
{
    const QUrl url(base);
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // "localhost" and any "*.localhost" name count as local.
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

QString PublishClient::token(const QString &base)
{
    // An unknown base yields a default Login, so an empty token.
    return logins().value(base).token;
}

QString PublishClient::user(const QString &base)
{
    return logins().value(base).user;
}

void PublishClient::rememberLogin(const QString &base, const QString &user, const QString &token)
{
    logins().insert(base, {user, token});
}

void PublishClient::forgetLogin(const QString &base)
{
    logins().remove(base);
}

int PublishClient::plainHttpAnswer(const QString &base)
{
    const auto it = plainHttpAnswers().constFind(base);
    // -1 means not yet asked; otherwise 0 or 1 for the stored answer.
    return it == plainHttpAnswers().cend() ? -1 : int(*it);
}

void PublishClient::setPlainHttpAnswer(const QString &base, bool goOn)
{
    plainHttpAnswers().insert(base, goOn);
}

void PublishClient::forgetAll()
{
    logins().clear();
    plainHttpAnswers().clear();
}

void PublishClient::login(const QString &base, const QString &user, const QString &password)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("password"), password}})
                                .toJson(QJsonDocument::Compact);
    send(Call::Login, base, QStringLiteral("api/login"), "POST", body, "application/json", QString());
}

void PublishClient::listQuizzes(const QString &base, const QString &token)
{
    send(Call::List, base, QStringLiteral("api/quizzes"), "GET", QByteArray(), QByteArray(), token);
}

void PublishClient::publish(const QString &base, const QString &token, const QByteArray &project, const QUrlQuery &rules)
{
    QString path = QStringLiteral("api/quizzes");
    // Without rules the path stays bare; with them they follow as an encoded query string.
    if (!rules.isEmpty())
        path += QLatin1Char('?') + rules.toString(QUrl::FullyEncoded);
    send(Call::Publish, base, path, "POST", project, "application/xml", token);
}

void PublishClient::logout(const QString &base, const QString &token)
{
    send(Call::Logout, base, QStringLiteral("api/logout"), "POST", QByteArray(), "application/json", token);
}

void PublishClient::abort()
{
    if (!m_reply)
        return;
    // The flag tells interpret that the call was ended on request rather than by the timer or size
    // limit.
    m_cancelled = true;
    m_reply->abort();
}

void PublishClient::send(Call call, const QString &base, const QString &path, const QByteArray &verb, const QByteArray &body,
                         const QByteArray &contentType, const QString &token)
{
    // A running call is aborted first, as a cancel, so only one reply is ever current.
    abort();
    m_call = call;
    m_base = base;
    // Every flag and the collected TLS errors start clean for each call.
    m_cancelled = m_timedOut = m_tooLarge = false;
    m_sslErrors.clear();
    QNetworkRequest request(QUrl(base + path));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // A redirect is reported, not followed: a password goes only where
    // the user said.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Always asks the network, so a stale cached answer never passes for the server's.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // GET goes through get; every other verb goes through sendCustomRequest with the body.
    QNetworkReply *reply = verb == "GET" ? m_network->get(request) : m_network->sendCustomRequest(request, verb, body);
    m_reply = reply;
    // TLS errors are only collected, never ignored, so the reply fails and interpret can name
    // them.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            m_sslErrors << e.errorString();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Example: a server streaming 17 MiB passes the 16 MiB limit, is aborted and is reported
        // as no quiz server.
        if (received > kMaximumAnswer) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &PublishClient::onFinished);
    // The timeout runs from the start of the request, not from the last data received.
    m_timer.start(m_timeoutMs);
}

void PublishClient::onFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A reply that a newer send has replaced is ignored here.
    if (!reply || reply != m_reply)
        return;
    m_timer.stop();
    // Cleared before emitting, so a slot on finished can start the next call at once without send
    // aborting this reply.
    m_reply = nullptr;
    const Reply out = interpret(reply);
    // Deferred deletion, because this runs inside the reply's own signal.
    reply->deleteLater();
    emit finished(out);
}

PublishClient::Reply PublishClient::interpret(QNetworkReply *reply) const
{
    Reply out;
    out.call = m_call;
    const QString host = hostOf(m_base);
    const bool publishing = m_call == Call::Publish;
    const QString nothingSent = publishing ? QStringLiteral(" Das Quiz wurde nicht veröffentlicht.") : QString();
    // Cancel, timeout and size are checked before the status because all three end in abort, which
    // leaves no useful status.
    if (m_cancelled) {
        out.failure = Failure::Cancelled;
        out.message = publishing ? QStringLiteral("Abgebrochen. Ob der Server das Quiz noch angenommen hat, zeigt die Liste Ihrer Quizze "
                                                  "nach der nächsten Anmeldung.")
                                 : QStringLiteral("Abgebrochen.");
        return out;
    }
    if (m_timedOut) {
        out.failure = Failure::Timeout;
        out.message = QStringLiteral("Der Server %1 hat nicht innerhalb von %2 Sekunden geantwortet.%3 Bitte versuchen Sie es später noch einmal; "
                                     "bleibt es so, prüfen Sie die Adresse oder fragen Sie die Verwaltung des Servers.")
                          .arg(host)
                          .arg(qMax(1, m_timeoutMs / 1000))
                          .arg(nothingSent);
        return out;
    }
    if (m_tooLarge) {
        out.failure = Failure::NotAServer;
        out.message = QStringLiteral("Der Server %1 schickt eine viel zu lange Antwort; das ist kein Pruvex-Quiz-Server. Bitte prüfen Sie die Adresse.")
                          .arg(host);
        return out;
    }
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Status 0: no HTTP answer arrived at all, so the failure lies in the connection.
    if (out.status == 0) {
        // A https server that closes the connection before the handshake
        // ended speaks no TLS there (often plain http on that port).
        const bool handshakeBroken = QUrl(m_base).scheme() == QLatin1String("https") &&
                                     reply->sslConfiguration().sessionCipher().isNull() &&
                                     (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure ||
                                      error == QNetworkReply::UnknownNetworkError);
        if (!m_sslErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError || handshakeBroken) {
            out.failure = Failure::Tls;
            // Collected TLS errors are preferred to the reply's own error text.
            const QString why = m_sslErrors.isEmpty() ? reply->errorString() : m_sslErrors.join(QStringLiteral("; "));
            out.message = QStringLiteral("Die verschlüsselte Verbindung (TLS) zu %1 kam nicht zustande: %2.%3 Bitte prüfen Sie die Adresse "
                                         "(https nur, wenn der Server es anbietet); ist sie richtig, bitten Sie die Verwaltung des Servers, "
                                         "sein Zertifikat zu erneuern.")
                              .arg(host, why, nothingSent);
            return out;
        }
        out.failure = Failure::Unreachable;
        QString why;
        // Two common errors get plain wording; the rest keep the library's text.
        switch (error) {
        case QNetworkReply::HostNotFoundError:
            why = QStringLiteral("Den Namen %1 kennt das Netz nicht").arg(QUrl(m_base).host());
            break;
        case QNetworkReply::ConnectionRefusedError:
            why = QStringLiteral("Unter dieser Adresse nimmt kein Server Verbindungen an");
            break;
        default:
            why = reply->errorString();
        }
        out.message = QStringLiteral("Der Server %1 ist nicht erreichbar (%2).%3 Bitte prüfen Sie die Adresse und die Internetverbindung; "
                                     "läuft der Quiz-Server?")
                          .arg(host, why, nothingSent);
        return out;
    }
    const QByteArray body = reply->readAll();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // An unparseable or non-object body gives an empty object, so serverText is then empty.
    out.json = doc.object();
    const QString serverText = out.json.value(QStringLiteral("error")).toString().trimmed();
    // Success needs a 2xx status and a JSON object; a 2xx with another body falls through to the
    // last case, as no quiz server.
    if (out.status >= 200 && out.status < 300 && parseError.error == QJsonParseError::NoError && doc.isObject()) {
        return out;
    }
    // Redirects arrive here because send does not follow them.
    if (out.status >= 300 && out.status < 400) {
        out.failure = Failure::NotAServer;
        const QString target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
        out.message = QStringLiteral("Der Server leitet auf eine andere Adresse um (%1).%2 Bitte tragen Sie die Adresse des Quiz-Servers so ein, "
                                     "wie der Server sie erwartet, meist mit https.")
                          .arg(target.isEmpty() ? QStringLiteral("HTTP %1").arg(out.status) : target, nothingSent);
        return out;
    }
    if (out.status == 429) {
        out.failure = Failure::LockedOut;
        out.message = serverText.isEmpty() ? QStringLiteral("Zu viele Versuche. Bitte warten Sie eine Viertelstunde und versuchen Sie es dann noch einmal.")
                                           : serverText;
        return out;
    }
    // On login a 401 means the credentials were refused; on any other call it means the token no
    // longer holds.
    if (out.status == 401 && m_call == Call::Login) {
        out.failure = Failure::LoginRefused;
        out.message = (serverText.isEmpty() ? QStringLiteral("Die Anmeldung wurde abgelehnt.") : serverText) +
                      QStringLiteral(" Bitte prüfen Sie Benutzername und Passwort; ein Konto legt die Verwaltung des Servers an "
                                     "(pruvex-server user add).");
        return out;
    }
    if (out.status == 401) {
        out.failure = Failure::SessionEnded;
        out.message = QStringLiteral("Die Anmeldung ist abgelaufen oder wurde beendet.%1 Bitte melden Sie sich mit Ihrem Passwort neu an.").arg(nothingSent);
        return out;
    }
    // Any other status with server error text is shown as a refusal; on publish, 400 and 413 add
    // advice to change the quiz.
    if (!serverText.isEmpty()) {
        out.failure = Failure::Refused;
        if (publishing && (out.status == 400 || out.status == 413))
            out.message = QStringLiteral("Der Server nimmt das Quiz nicht an: %1\nBitte ändern Sie das Quiz entsprechend und veröffentlichen Sie es "
                                         "dann noch einmal. Ihr Projekt ist unverändert.")
                              .arg(serverText);
        else
            out.message = QStringLiteral("Der Server antwortet: %1 (HTTP %2)").arg(serverText).arg(out.status);
        return out;
    }
    // What is left, such as a 404 without a JSON error text, means the address does not lead to a
    // quiz server.
    out.failure = Failure::NotAServer;
    out.message = QStringLiteral("Unter %1 antwortet kein Pruvex-Quiz-Server (HTTP %2).%3 Bitte prüfen Sie die Adresse: es ist die Adresse des "
                                 "Quiz-Skripts ohne \u201equiz.php\u201c, etwa https://quiz.example.org/quiz/v13/.")
                      .arg(m_base)
                      .arg(out.status)
                      .arg(nothingSent);
    return out;
}
