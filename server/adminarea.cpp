// The results area's frame: sign-in and sign-out, the session cookie, the
// CSRF check, the routing to the pages and the pages' common HTML.

#include "adminarea.h"

#include "accounts.h"
#include "formbody.h"
#include "requestheaders.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QUrl>

#include <httplib.h>
#include <algorithm>

namespace {

// Every HTML response of the area uses this type, so browsers decode the pages as UTF-8.
const char *const kHtml = "text/html; charset=utf-8";
// No script at all; styles in the page, pictures inline.
const char *const kCsp = "default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; form-action 'self';"
                         " base-uri 'none'; frame-ancestors 'none'";
// Names of the routes of the frame itself.
const char *const kSignIn = "anmelden";
// Route names are relative to m_base, like the patterns given to get and post.
const char *const kSignOut = "abmelden";

// httplib delivers paths and headers as std::string, which are read as UTF-8.
QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

void setCommonHeaders(httplib::Response &res)
{
    // These headers go on every response of the area, error pages and the sign-in page included;
    // no-store keeps result pages out of browser and proxy caches.
    res.set_header("Content-Security-Policy", kCsp);
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Frame-Options", "DENY");
}

// The session's row is keyed by this hash, which differs from a bearer
// token's: a token of the publishing API does not open the area.
QString sessionHash(const QString &cookie)
{
    // Only this hash reaches the store; the cookie value itself is never written there.
    return Accounts::sha256Hex(QStringLiteral("admin:") + cookie);
}

// The style sheet is inlined into each page because the policy above allows only inline styles.
// The print rules hide the header and every form, so a printed page shows the content alone.
const char *const kStyle = R"(
*{box-sizing:border-box}
body{font-family:"DejaVu Sans",Arial,sans-serif;margin:0;color:#1a1a1a;background:#fff;line-height:1.45}
header{background:#1d3f72;color:#fff;padding:.5rem 1rem;display:flex;flex-wrap:wrap;gap:.5rem 1.25rem;align-items:center}
header a,header button{color:#fff}
header nav{display:flex;flex-wrap:wrap;gap:.25rem 1rem;flex:1}
header form{margin:0}
header button{background:none;border:1px solid #fff;border-radius:4px;padding:.25rem .75rem;font:inherit;cursor:pointer}
main{padding:1rem;max-width:72rem}
h1{font-size:1.5rem;margin:.5rem 0 1rem}
h2{font-size:1.2rem;margin:1.5rem 0 .5rem}
a{color:#0b4ea2}
a:focus,button:focus,input:focus,select:focus{outline:3px solid #f5a623;outline-offset:2px}
table{border-collapse:collapse;width:100%;margin:.5rem 0 1rem}
th,td{border-bottom:1px solid #ccc;padding:.35rem .5rem;text-align:left;vertical-align:top}
th{background:#eef2f8}
td.num,th.num{text-align:right}
.table{overflow-x:auto}
form.inline{display:inline}
label{display:inline-block;margin:.25rem .75rem .25rem 0}
input,select,button{font:inherit;padding:.3rem .5rem}
button{background:#1d3f72;color:#fff;border:1px solid #1d3f72;border-radius:4px;cursor:pointer}
button.danger{background:#a11;border-color:#a11}
.message{border-left:4px solid #1d3f72;background:#eef2f8;padding:.5rem 1rem;margin:1rem 0}
.error{border-left:4px solid #a11;background:#fbeaea;padding:.5rem 1rem;margin:1rem 0}
.muted{color:#555}
svg{max-width:100%;height:auto}
@media (max-width:40rem){main{padding:.5rem}th,td{padding:.3rem}h1{font-size:1.25rem}}
@media print{header,form,.noprint{display:none}main{max-width:none;padding:0}a{color:#000;text-decoration:none}}
)";

} // namespace

QString AdminRequest::field(const QString &name) const
{
    // form is null for GET and HEAD, so a field asked for there reads as empty.
    return form ? form->value(name) : QString();
}

AdminArea::AdminArea(Services services, Store &store)
    : m_services(std::move(services))
    , m_store(store)
    , m_base(m_services.basePath + QStringLiteral("admin/"))
{
    // The three registrars call get and post; the order in which they run is the order in which
    // handle tries their routes.
    addQuizPages(*this);
    addStatisticsPages(*this);
    addPrivacyPages(*this);
}

AdminArea::~AdminArea() = default;

void AdminArea::get(const QString &pattern, Handler handler)
{
    // The wrapper makes a pattern match the whole rest of the path: "quiz/([^/]+)" matches
    // "quiz/abc" but not "quiz/abc/x". The non-capturing group keeps an alternation such as "a|b"
    // anchored at both ends, and it does not shift the capture numbers.
    m_routes.append({false, QRegularExpression(QStringLiteral("^(?:") + pattern + QStringLiteral(")$")), std::move(handler)});
}

void AdminArea::post(const QString &pattern, Handler handler)
{
    m_routes.append({true, QRegularExpression(QStringLiteral("^(?:") + pattern + QStringLiteral(")$")), std::move(handler)});
}

QString AdminArea::csrfFor(const QString &hash) const
{
    // The token is derived from the session hash and the server secret, so nothing per form has to
    // be stored. It stays the same for the whole session and changes with each new sign-in.
    return QString::fromLatin1(
        Accounts::hmac(m_services.secret, QByteArrayLiteral("csrf:") + hash.toLatin1()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AdminArea::cookieHeader(const QString &value, qint64 maxAge, bool https) const
{
    // The first arg fills %1 to %3 in one pass, and each later arg fills the lowest placeholder
    // left, %4 and then %5. Path limits the cookie to the area. An empty value with Max-Age 0
    // deletes it at sign-out. Secure is added only for HTTPS requests.
    return QStringLiteral("%1=%2; Path=%3; Max-Age=%4; HttpOnly; SameSite=Strict%5")
        .arg(QLatin1String(cookieName()), value, m_base)
        .arg(maxAge)
        .arg(https ? QStringLiteral("; Secure") : QString());
}

bool AdminArea::handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    const QString path = text(req.path);
    // With m_base "/admin/", a request for "/admin" is sent to "/admin/" instead of being passed
    // on.
    if (path + QLatin1Char('/') == m_base) {
        res.status = 301;
        res.set_header("Location", m_base.toStdString());
        return true;
    }
    // false tells the caller that the path lies outside the area, so another handler may take it;
    // every path inside the area gets true and an answer.
    if (!path.startsWith(m_base))
        return false;
    setCommonHeaders(res);
    const QString rest = path.mid(m_base.size());
    // HEAD runs the GET handlers.
    const bool isGet = req.method == "GET" || req.method == "HEAD";
    const bool isPost = req.method == "POST";
    if (!isGet && !isPost) {
        res.set_header("Allow", "GET, HEAD, POST");
        // The request gets an empty user here, so page() draws no navigation and no sign-out form.
        AdminRequest r{req, res, {}, m_base, {}, {}, {}, nullptr, 0, false};
        sendPage(r, 405, QStringLiteral("Methode nicht erlaubt"),
                 QStringLiteral("<p>Diese Seiten werden mit GET abgerufen und ihre Formulare mit POST gesendet.</p>"));
        return true;
    }

    FormBody form;
    if (isPost) {
        std::string body;
        bool broken = false;
        // Returning false stops httplib's reading once the body would pass 64 KiB; a body that is
        // too large and one that FormBody refuses both get 413.
        reader([&](const char *data, size_t length) {
            if (body.size() + length > 64 * 1024) {
                broken = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (broken || form.parse(body, 200) != FormBody::Status::Ok) {
            AdminRequest r{req, res, {}, m_base, {}, {}, {}, nullptr, 0, false};
            sendPage(r, 413, QStringLiteral("Formular zu groß"), QStringLiteral("<p>Das Formular ist zu groß.</p>"));
            return true;
        }
    }

    // Sign-in is the only page reached without a session, and its POST is not checked against a
    // CSRF token, since no session exists to derive one from.
    if (rest == QLatin1String(kSignIn)) {
        if (isPost)
            signIn(req, res, form);
        else
            signInPage(req, res, 200, QString(), QString());
        return true;
    }

    // Every other page needs a session.
    AdminRequest r{req, res, {}, m_base, {}, {}, {}, isPost ? &form : nullptr, m_services.clock(), m_services.viaHttps(req)};
    const QString cookie = RequestHeaders::cookieValue(text(req.get_header_value("Cookie")), QLatin1String(cookieName()));
    static const QRegularExpression cookiePattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    // Only a value of exactly 43 Base64url characters, the form randomToken(32) produces, is
    // looked up in the store; anything else counts as no session without asking the database.
    const QString hash = cookiePattern.match(cookie).hasMatch() ? sessionHash(cookie) : QString();
    QString error;
    // On Done, session() fills r.user.
    const Store::Outcome found = hash.isEmpty() ? Store::Outcome::Missing : m_store.session(hash, r.now, &r.user, &error);
    if (found == Store::Outcome::Failed) {
        sendUnavailable(r, error);
        return true;
    }
    if (found != Store::Outcome::Done) {
        // A GET without a valid session is redirected to sign-in; a POST gets the sign-in page
        // directly, with status 401 and a message saying the sign-in has expired.
        if (isGet) {
            res.status = 303;
            res.set_header("Location", (m_base + QLatin1String(kSignIn)).toStdString());
        } else {
            signInPage(req, res, 401, QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich neu an."), QString());
        }
        return true;
    }
    // The CSRF token is computed only after the session is known, because it derives from the
    // session hash.
    r.csrf = csrfFor(hash);
    for (const auto &[name, value] : req.params)
        r.query.insert(QString::fromUtf8(name.c_str()), QString::fromUtf8(value.c_str()));

    // Every POST from here on, sign-out included, must carry the token. A missing field reads as
    // empty, differs in size and is refused.
    if (isPost && !Accounts::sameBytes(form.value(QStringLiteral("csrf")).toLatin1(), r.csrf.toLatin1())) {
        sendPage(r, 403, QStringLiteral("Formular abgelehnt"),
                 QStringLiteral("<p class=\"error\">Das Formular ist abgelaufen oder kam nicht von diesen Seiten; nichts wurde "
                                "geändert. Bitte öffnen Sie die Seite neu und senden Sie es noch einmal.</p>"));
        return true;
    }
    // Sign-out works only by POST, with the token checked above, so a plain link or picture on
    // another site cannot end the session.
    if (rest == QLatin1String(kSignOut)) {
        if (isPost) {
            m_store.removeSession(hash, &error);
            res.set_header("Set-Cookie", cookieHeader(QString(), 0, r.https).toStdString());
            signInPage(req, res, 200, QStringLiteral("Sie sind abgemeldet."), QString());
        } else {
            res.set_header("Allow", "POST");
            sendPage(r, 405, QStringLiteral("Methode nicht erlaubt"), QStringLiteral("<p>Abmelden geht mit der Schaltfläche „Abmelden“.</p>"));
        }
        return true;
    }

    bool pathKnown = false;
    // Routes are tried in the order they were added, and the first one matching both path and
    // method wins. pathKnown separates a path that only the other method serves, which gets 405,
    // from an unknown path, which gets 404.
    for (const Route &route : std::as_const(m_routes)) {
        const auto m = route.pattern.match(rest);
        if (!m.hasMatch())
            continue;
        pathKnown = true;
        if (route.post != isPost)
            continue;
        // Group 0, the whole match, is left out: "quiz/(\\d+)" on "quiz/12" gives ["12"].
        r.captures = m.capturedTexts().mid(1);
        route.handler(r);
        return true;
    }
    if (pathKnown) {
        // A POST to a GET-only page is told "GET, HEAD"; a GET to a POST-only page is told "POST".
        res.set_header("Allow", isPost ? "GET, HEAD" : "POST");
        sendPage(r, 405, QStringLiteral("Methode nicht erlaubt"), QStringLiteral("<p>Diese Seite nimmt keine solche Anfrage an.</p>"));
        return true;
    }
    sendNotFound(r);
    return true;
}

// The sign-in page is built without AdminHtml::page, because it has no user and no CSRF token. The
// typed name is given back escaped, so after a failure it is already filled in.
void AdminArea::signInPage(const httplib::Request &req, httplib::Response &res, int status, const QString &message, const QString &name)
{
    Q_UNUSED(req)
    setCommonHeaders(res);
    QString body = QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                  "<title>Anmelden – Pruvex-Ergebnisse</title><style>%1</style></head><body>"
                                  "<header><span>Pruvex-Ergebnisse</span></header><main><h1>Anmelden</h1>")
                       .arg(QLatin1String(kStyle));
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"%1\" role=\"alert\">%2</p>")
                    .arg(status >= 400 ? QStringLiteral("error") : QStringLiteral("message"), AdminHtml::escape(message));
    body += QStringLiteral("<form method=\"post\" action=\"%1\"><input type=\"hidden\" name=\"encoding\" value=\"utf-8\">"
                           "<p><label for=\"user\">Benutzername</label><br><input id=\"user\" name=\"user\" autocomplete=\"username\" "
                           "required value=\"%2\"></p>"
                           "<p><label for=\"password\">Passwort</label><br><input id=\"password\" name=\"password\" type=\"password\" "
                           "autocomplete=\"current-password\" required></p>"
                           "<p><button type=\"submit\">Anmelden</button></p></form></main></body></html>")
                .arg(AdminHtml::escape(m_base + QLatin1String(kSignIn)), AdminHtml::escape(name));
    res.status = status;
    res.set_content(body.toStdString(), kHtml);
}

void AdminArea::signIn(const httplib::Request &req, httplib::Response &res, const FormBody &form)
{
    // Only the name is trimmed; the password is used exactly as typed.
    const QString name = form.value(QStringLiteral("user")).trimmed();
    const QString password = form.value(QStringLiteral("password"));
    if (name.isEmpty() || password.isEmpty()) {
        signInPage(req, res, 400, QStringLiteral("Bitte geben Sie Benutzername und Passwort ein."), name);
        return;
    }
    Store::User user;
    qint64 until = 0;
    const qint64 now = m_services.clock();
    switch (m_services.checkLogin(name, password, m_services.clientAddress(req), &user, &until)) {
    case LoginCheck::Wrong:
        signInPage(req, res, 401, QStringLiteral("Benutzername oder Passwort ist falsch."), name);
        return;
    case LoginCheck::Locked:
        // Retry-After counts the seconds until the lock ends, at least 1: with until equal to now
        // it still says 1.
        res.set_header("Retry-After", std::to_string(qMax<qint64>(1, until - now)));
        signInPage(req, res, 429,
                   QStringLiteral("Zu viele fehlgeschlagene Anmeldungen. Bitte warten Sie 15 Minuten und versuchen Sie es dann noch einmal."),
                   name);
        return;
    case LoginCheck::Unavailable:
        res.set_header("Retry-After", "10");
        signInPage(req, res, 503, QStringLiteral("Die Anmeldung ist gerade nicht möglich; bitte versuchen Sie es gleich noch einmal."), name);
        return;
    case LoginCheck::Right:
        break;
    }
    // A new session id at every sign-in; the one the browser brought, if
    // any, ends (no session fixation).
    QString error;
    const QString old = RequestHeaders::cookieValue(text(req.get_header_value("Cookie")), QLatin1String(cookieName()));
    // Any session the browser already had is removed before the new one is stored.
    if (!old.isEmpty())
        m_store.removeSession(sessionHash(old), &error);
    // 32 random bytes give the 43 characters that handle's cookie pattern expects.
    const QString cookie = Accounts::randomToken(32);
    // The store's expiry and the cookie's Max-Age both come from sessionSeconds, so both end
    // together.
    if (!m_store.addSession(sessionHash(cookie), user.id, now + sessionSeconds, &error)) {
        qWarning().noquote() << "Anmeldung: die Sitzung konnte nicht gespeichert werden:" << error;
        signInPage(req, res, 503, QStringLiteral("Die Anmeldung ist gerade nicht möglich; bitte versuchen Sie es gleich noch einmal."), name);
        return;
    }
    res.set_header("Set-Cookie", cookieHeader(cookie, sessionSeconds, m_services.viaHttps(req)).toStdString());
    // The 303 makes the browser fetch the start page with GET, so a reload does not send the
    // password again.
    res.status = 303;
    res.set_header("Location", m_base.toStdString());
}

// Returns true only when the quiz exists and the user owns it or is an administrator. Otherwise
// the reply has already been sent, and the caller must stop. Another teacher's quiz gets the same
// 404 as a missing one.
bool AdminArea::quizFor(AdminRequest &r, const QString &id, Store::Published *quiz)
{
    QString error;
    switch (m_store.published(id, quiz, &error)) {
    case Store::Outcome::Done:
        if (r.user.admin || quiz->ownerId == r.user.id)
            return true;
        break;
    case Store::Outcome::Failed:
        sendUnavailable(r, error);
        return false;
    default:
        break;
    }
    sendNotFound(r);
    return false;
}

void AdminArea::sendPage(AdminRequest &r, int status, const QString &title, const QString &body)
{
    setCommonHeaders(r.res);
    r.res.status = status;
    // The body is placed into the common frame by AdminHtml::page, which draws the navigation for
    // a signed-in user.
    r.res.set_content(AdminHtml::page(r, title, body).toStdString(), kHtml);
}

void AdminArea::sendNotFound(AdminRequest &r)
{
    sendPage(r, 404, QStringLiteral("Nicht gefunden"),
             QStringLiteral("<p>Diese Seite gibt es nicht, oder sie gehört nicht zu Ihren Quizzen.</p><p><a href=\"%1\">Zu „Meine "
                            "Quizze“</a></p>")
                 .arg(AdminHtml::escape(r.url())));
}

void AdminArea::sendUnavailable(AdminRequest &r, const QString &error)
{
    // The database error goes only to the server log; the page shows a general message.
    qWarning().noquote() << "Ergebnisbereich: die Datenbank antwortet nicht:" << error;
    r.res.set_header("Retry-After", "10");
    sendPage(r, 503, QStringLiteral("Gerade nicht möglich"),
             QStringLiteral("<p class=\"error\">Die Datenbank des Servers antwortet gerade nicht. Bitte versuchen Sie es in einigen "
                            "Sekunden noch einmal.</p>"));
}

void AdminArea::redirect(AdminRequest &r, const QString &rest)
{
    // 303 makes a browser that sent a form follow with GET, so reloading the target does not
    // repeat the POST.
    r.res.status = 303;
    r.res.set_header("Location", r.url(rest).toStdString());
}

namespace {

// Content-Disposition of a download: an ASCII fallback and the UTF-8 name
// (RFC 6266).
std::string disposition(const QString &fileName)
{
    QString ascii;
    for (const QChar c : fileName)
        ascii += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\') ? c : QLatin1Char('_');
    return QStringLiteral("attachment; filename=\"%1\"; filename*=UTF-8''%2")
        .arg(ascii, QString::fromLatin1(QUrl::toPercentEncoding(fileName)))
        .toStdString();
}

} // namespace

void AdminArea::sendDownload(AdminRequest &r, const char *contentType, const QString &fileName, const QByteArray &bytes)
{
    r.res.status = 200;
    r.res.set_header("Content-Disposition", disposition(fileName));
    // The whole download is held in memory; sendFileDownload streams a file instead.
    r.res.set_content(bytes.toStdString(), contentType);
}

void AdminArea::sendFileDownload(AdminRequest &r, const char *contentType, const QString &fileName, const QString &path,
                                 std::shared_ptr<void> keep)
{
    auto file = std::make_shared<QFile>(path);
    // The file is opened before any header is set, so a failure can still send a complete 503
    // page.
    if (!file->open(QIODevice::ReadOnly)) {
        sendUnavailable(r, QStringLiteral("%1 lässt sich nicht lesen: %2").arg(path, file->errorString()));
        return;
    }
    r.res.status = 200;
    r.res.set_header("Content-Disposition", disposition(fileName));
    // The length is the size at opening time. Both lambdas hold the QFile, and the release lambda
    // also holds keep, so both stay alive until httplib has finished sending. Each call reads at
    // most 64 KiB from the asked offset; a failed seek or an empty read returns false and ends the
    // response.
    r.res.set_content_provider(
        size_t(file->size()), contentType,
        [file](size_t offset, size_t length, httplib::DataSink &sink) {
            if (!file->seek(qint64(offset)))
                return false;
            const QByteArray piece = file->read(qint64(std::min<size_t>(length, 64 * 1024)));
            return !piece.isEmpty() && sink.write(piece.constData(), size_t(piece.size()));
        },
        [file, keep](bool) { file->close(); });
}

bool AdminArea::audit(AdminRequest &r, const QString &action, const QString &detail, int count)
{
    QString error;
    // A failed audit write is only logged; the caller decides from the result whether to go on.
    if (m_store.audit(r.user.name, action, detail, count, r.now, &error))
        return true;
    qWarning().noquote() << "Ergebnisbereich: das Protokoll konnte nicht geschrieben werden:" << error;
    return false;
}

namespace AdminHtml {

QString escape(const QString &text)
{
    // toHtmlEscaped also escapes double quotes, so the result can go inside quoted attribute
    // values as well.
    return text.toHtmlEscaped();
}

QString csrfField(const AdminRequest &r)
{
    // Every form in the area gets these fields; the encoding field matches the one on the sign-in
    // form.
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\"><input type=\"hidden\" name=\"encoding\" value=\"utf-8\">")
        .arg(escape(r.csrf));
}

QString page(const AdminRequest &r, const QString &title, const QString &body)
{
    QString nav;
    // Navigation and the sign-out form appear only when a user is set; error pages sent before
    // sign-in have none.
    if (r.user.id) {
        nav = QStringLiteral("<nav aria-label=\"Bereiche\"><a href=\"%1\">Meine Quizze</a><a href=\"%2\">Datenschutz</a></nav>"
                             "<span>%3%4</span>"
                             "<form method=\"post\" action=\"%5\">%6<button type=\"submit\">Abmelden</button></form>")
                  .arg(escape(r.url()), escape(r.url(QStringLiteral("datenschutz"))), escape(r.user.name),
                       r.user.admin ? QStringLiteral(" (Administration)") : QString(), escape(r.url(QLatin1String(kSignOut))),
                       csrfField(r));
    }
    // The title and the user name are escaped, but body is inserted as it is, so callers escape
    // what they put in it. The multi-argument arg fills every placeholder in one pass, so a "%2"
    // inside a title stays as it is.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 – Pruvex-Ergebnisse</title><style>%2</style></head><body>"
                          "<header><span>Pruvex-Ergebnisse</span>%3</header><main><h1>%1</h1>%4</main></body></html>")
        .arg(escape(title), QLatin1String(kStyle), nav, body);
}

QString confirmation(const AdminRequest &r, const QString &question, const QString &details, const QString &action,
                     const QString &button, const QList<QPair<QString, QString>> &fields, const QString &backLink)
{
    QString hidden;
    for (const auto &[name, value] : fields)
        hidden += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(escape(name), escape(value));
    // details is inserted unescaped like a page body; question, button text, link, field names and
    // values are escaped.
    return QStringLiteral("<p><strong>%1</strong></p>%2<form method=\"post\" action=\"%3\">%4%5"
                          "<p><button type=\"submit\" class=\"danger\">%6</button> <a href=\"%7\">Abbrechen</a></p></form>")
        .arg(escape(question), details, escape(r.url(action)), csrfField(r), hidden, escape(button), escape(backLink));
}

QString time(qint64 seconds)
{
    // Zero means no time and gives empty text. Other values are shown in the server's local time
    // zone as day.month.year hours:minutes.
    return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

} // namespace AdminHtml
