/*
 * Publishes a project to a quiz server with three libcurl POSTs: a JSON login that yields a bearer
 * token, the project upload as XML to api/quizzes with the access rules as query items, and a
 * logout that is sent whatever the upload brought. baseAddress turns the address the user gives
 * into a base ending in a slash, and run appends each API path to it by plain concatenation. post
 * returns a Reply for every call, and refusal turns a failed Reply into a German message,
 * preferring the server's own error text.
 */
#include "publish.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>

#include <memory>

namespace Publish {

namespace {

struct Reply
{
    // Stays 0 when the transfer itself failed, because the response code is read only after a
    // successful perform; run's status checks then fail and refusal reports the failure text.
    long status = 0;
    QByteArray body;
    QString failure; // libcurl's reason when no answer came
};

// libcurl write callback: returning fewer bytes than were handed over makes libcurl abort the
// transfer with an error, so the 16 MiB cap turns into a failed Reply rather than a truncated
// body.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<QByteArray *>(target);
    // A JSON answer is small; a server that sends more is cut off.
    if (body->size() + qsizetype(size * count) > 16 * 1024 * 1024)
        return 0;
    body->append(data, qsizetype(size * count));
    return size * count;
}

Reply post(const QString &url, const QByteArray &body, const char *contentType, const QString &token)
{
    Reply reply;
    // The deleter frees the handle on every return path, including the early ones.
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.failure = QStringLiteral("libcurl lässt sich nicht starten");
        return reply;
    }
    curl_slist *headers = nullptr;
    // The header list must outlive curl_easy_perform, so it is freed only after the transfer.
    headers = curl_slist_append(headers, (QByteArray("Content-Type: ") + contentType).constData());
    headers = curl_slist_append(headers, "Accept: application/json");
    if (!token.isEmpty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + token.toLatin1()).constData());
    // Zeroed so that a failure which leaves the buffer empty falls back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    // The size is given explicitly, so the body is sent byte for byte, and an empty body, as for
    // logout, posts zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals, for example for timeouts.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        reply.failure = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code));
        return reply;
    }
    // HTTP error answers such as 401 or 500 still count as a successful perform and land here;
    // judging the status is left to the caller.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// The server's message of a refused request, else a description of it.
QString refusal(const Reply &reply, const QString &what)
{
    // Three cases in order: no answer at all, a JSON body with an "error" string, or just the
    // status. For example, {"error":"x"} with status 403 gives "Anmeldung: x (HTTP 403)".
    if (!reply.failure.isEmpty())
        return QStringLiteral("%1: der Server ist nicht erreichbar (%2).").arg(what, reply.failure);
    const QString message = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error")).toString();
    if (!message.isEmpty())
        return QStringLiteral("%1: %2 (HTTP %3)").arg(what, message).arg(reply.status);
    return QStringLiteral("%1: der Server antwortet mit HTTP %2; ist die Adresse die eines Pruvex-Quiz-Servers?").arg(what).arg(reply.status);
}

} // namespace

QString baseAddress(const QString &server)
{
    QUrl url(server.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        return {};
    QString path = url.path();
    if (path.endsWith(QLatin1String("quiz.php")))
        path.chop(8);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

bool run(const Request &request, QByteArray *answer, QString *error)
{
    const QString base = baseAddress(request.server);
    if (base.isEmpty()) {
        *error = QStringLiteral("--server braucht eine http- oder https-Adresse, etwa https://quiz.example.org/quiz/v13/");
        return false;
    }
    // libcurl's global setup has to happen before the first easy handle is made.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray login = QJsonDocument(QJsonObject{{QStringLiteral("user"), request.user}, {QStringLiteral("password"), request.password}})
                                 .toJson(QJsonDocument::Compact);
    const Reply loggedIn = post(base + QStringLiteral("api/login"), login, "application/json", QString());
    // The token is read whatever the status; login counts only with status 200 and a non-empty
    // token.
    const QString token = QJsonDocument::fromJson(loggedIn.body).object().value(QStringLiteral("token")).toString();
    if (loggedIn.status != 200 || token.isEmpty()) {
        *error = refusal(loggedIn, QStringLiteral("Anmeldung"));
        return false;
    }
    QUrlQuery query;
    // Empty values are left out. A '+' is written as %2B because QUrlQuery leaves '+' as it is,
    // and a server decoding form-style reads it as a space; "a+b" goes out as "a%2Bb".
    auto add = [&query](const char *name, const QString &value) {
        if (!value.isEmpty())
            query.addQueryItem(QLatin1String(name), QString(value).replace(QLatin1Char('+'), QStringLiteral("%2B")));
    };
    add("replace", request.replace);
    add("codes", request.codes);
    add("open", request.open);
    add("close", request.close);
    add("minutes", request.minutes);
    QString url = base + QStringLiteral("api/quizzes");
    if (!query.isEmpty())
        url += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    // The project bytes are the raw request body, sent with the token as a bearer header.
    const Reply published = post(url, request.project, "application/xml", token);
    // The login ends here, whatever came of the publishing.
    post(base + QStringLiteral("api/logout"), QByteArray(), "application/json", token);
    // Both 200 and 201 count as published.
    if (published.status != 200 && published.status != 201) {
        *error = refusal(published, QStringLiteral("Veröffentlichen"));
        return false;
    }
    *answer = published.body;
    return true;
}

} // namespace Publish
