// Publishing: the JSON API of the teachers (login, logout, their quizzes),
// the served page of a published quiz, and what a post to such a quiz must
// pass before it is scored with the key kept here.

#include "quizserver.h"

#include "accounts.h"
#include "formbody.h"
#include "generatedpage.h"
#include "handoff.h"
#include "pages.h"
#include "projectfile.h"
#include "quiz.h"
#include "questionlist.h"
#include "ratelimiter.h"
#include "settings.h"
#include "submission.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

// Holds one version of a published quiz, prepared once and shared through m_versions. The page is
// kept split around its placeholder, so each load only writes a fresh signed ticket between before
// and after. keyFields replace the key fields of every post made with this version.
struct QuizServer::ServedVersion
{
    // The page's bytes before and after the value of the signed field.
    QByteArray before, after;
    // text/html with the charset of the quiz's own encoding setting, which may differ from UTF-8.
    std::string contentType;
    // Quoted "<quiz id>-<version>", so it changes only with the version.
    std::string etag;
    // The hidden fields a page of the quiz would carry, right answers
    // included, as a browser sends them.
    QList<QPair<QString, QString>> keyFields;
    // Whether the quiz's captcha setting is on; its form id then goes into
    // m_publishedCaptchaForms.
    bool captcha = false;
};

namespace {

const char *const kJson = "application/json; charset=utf-8";
const char *const kHtml = "text/html; charset=utf-8";
// The served page runs the template's own check of the form and posts to
// this server; nothing else. The teacher's texts go into it as they are,
// scripts included, so it runs sandboxed in an origin of its own: its
// scripts cannot reach the results area's windows or cookies on this
// origin. Tip links still open in a new window, outside the sandbox.
const char *const kPageCsp = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data: http: https:;"
                             " form-action 'self'; base-uri 'none'; frame-ancestors 'none';"
                             " sandbox allow-scripts allow-forms allow-modals allow-popups allow-popups-to-escape-sandbox";
// The policy of every page servePage sends except the quiz page itself: no script at all, inline
// style only, and forms posting to this origin.
const char *const kCodeCsp = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

std::string utf8(const QString &s)
{
    // Both conversions treat std::string as UTF-8.
    return s.toStdString();
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

QString iso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

QJsonValue isoOrNull(qint64 seconds)
{
    // Zero means the bound or withdrawal is not set and becomes JSON null.
    return seconds ? QJsonValue(iso(seconds)) : QJsonValue(QJsonValue::Null);
}

QString localTime(qint64 seconds)
{
    // Uses the server's local time zone, for messages shown to participants.
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

void sendJson(httplib::Response &res, int status, const QJsonObject &o)
{
    res.status = status;
    // Every JSON answer, including the one carrying the login token, is marked no-store.
    res.set_header("Cache-Control", "no-store");
    res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), kJson);
}

void sendJsonError(httplib::Response &res, int status, const QString &message)
{
    sendJson(res, status, {{QStringLiteral("error"), message}});
}

void sendHtml(httplib::Response &res, int status, const QString &page)
{
    res.status = status;
    // no-cache lets a browser keep the page but makes it revalidate before using it.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(utf8(page), kHtml);
}

void sendNotFound(httplib::Response &res)
{
    sendJsonError(res, 404, QStringLiteral("Unter dieser Adresse gibt es nichts."));
}

// Reads the body up to limit bytes; false when it is larger or broke off.
bool readBody(const httplib::ContentReader &reader, size_t limit, std::string *body, bool *tooLarge)
{
    *tooLarge = false;
    // The callback stops the reader once the total would pass limit. With limit 4096, 4000 bytes
    // read and a chunk of 200, 4200 > 4096 sets tooLarge before any of the chunk is kept. body is
    // appended to, so callers pass an empty string.
    const bool read = reader([&](const char *data, size_t length) {
        if (body->size() + length > limit) {
            *tooLarge = true;
            return false;
        }
        body->append(data, length);
        return true;
    });
    return read && !*tooLarge;
}

// A value the browser sends for a hidden field of the generator: its
// character references undone.
QString fromAttribute(const QString &value)
{
    // Matches decimal references of up to seven digits, hexadecimal ones of up to six, and five
    // named ones. Any other ampersand text, such as &nbsp;, passes unchanged.
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|amp|lt|gt|quot|apos);"));
    QString out;
    qsizetype at = 0;
    auto it = reference.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        out += value.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // The case-insensitive test also catches "#X"; a number too large for uint leaves ok
            // false.
            const uint cp = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            const char32_t c = char32_t(cp);
            // Only real code points are decoded: &#x41; becomes A, while &#0;, &#xD800; or
            // anything above 0x10FFFF stays as written.
            out += ok && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) ? QString::fromUcs4(&c, 1) : m.captured(0);
        } else {
            out += name == QLatin1String("amp")    ? QStringLiteral("&")
                   : name == QLatin1String("lt")   ? QStringLiteral("<")
                   : name == QLatin1String("gt")   ? QStringLiteral(">")
                   : name == QLatin1String("quot") ? QStringLiteral("\"")
                                                   : QStringLiteral("'");
        }
        // at moves past each reference, so the text between matches and after the last one is
        // copied as it is.
        at = m.capturedEnd();
    }
    return out + value.mid(at);
}

// The fields of a post that describe the quiz rather than the answers:
// a post to a published quiz has them from the server.
bool isKeyField(const QString &name)
{
    static const QSet<QString> fixed = {QStringLiteral("settings"),          QStringLiteral("settingsc"),
                                        QStringLiteral("admin"),             QStringLiteral("subject"),
                                        QStringLiteral("formid"),            QStringLiteral("questioncount"),
                                        QStringLiteral("auswertung_header"), QStringLiteral("auswertung_text"),
                                        QStringLiteral("show_user_answers"), QStringLiteral("show_correct_answers"),
                                        QStringLiteral("show_diagram"),      QStringLiteral("settings_error_captcha")};
    // Numbered fields such as typeFrage3, countFrage12, beschrFrage1, FA7 and FA_USER_2_1 match,
    // while a bare FA or typeFrage without digits does not.
    static const QRegularExpression numbered(QStringLiteral("^(?:(?:typeFrage|countFrage|beschrFrage|FA)\\d+|FA_USER_\\d+_\\d+)$"));
    return fixed.contains(name) || numbered.match(name).hasMatch();
}

// "2026-12-13T10:00", with or without seconds and offset (none: the
// server's local time); 0 for an empty text, -1 for a broken one.
qint64 parseTime(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return 0;
    // Qt::ISODate accepts the forms with and without seconds or offset; without an offset, the
    // text is read as local time. A valid time exactly at the epoch also gives 0 and so reads as
    // no time.
    QDateTime t = QDateTime::fromString(v, Qt::ISODate);
    if (!t.isValid())
        return -1;
    return t.toSecsSinceEpoch();
}

// Builds the form asking for an access code, with an optional error message above it. The GET form
// with an empty action sends the code back to the same page as ?code=. Title and message are
// escaped here; an empty message leaves out the error paragraph.
QString codePage(const QString &title, const QString &message)
{
    QString m = message.toHtmlEscaped();
    QString b;
    b += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    b += title.toHtmlEscaped();
    b += QStringLiteral("</title>\n<style>body{font-family:\"DejaVu Sans\",Verdana,Arial,sans-serif;background:#eef1f5;padding:24px 12px}"
                        "main{max-width:32em;margin:0 auto;background:#fff;padding:20px 24px;border-radius:8px}"
                        "input{font-size:1.3em;letter-spacing:.15em;text-transform:uppercase}.error{color:#a00}</style>\n"
                        "</head>\n<body>\n<main>\n<h1>");
    b += title.toHtmlEscaped();
    b += QStringLiteral("</h1>\n");
    if (!m.isEmpty())
        b += QStringLiteral("<p class=\"error\">") + m + QStringLiteral("</p>\n");
    b += QStringLiteral("<form method=\"get\" action=\"\">\n<p><label for=\"code\">Für dieses Quiz brauchen Sie einen Zugangscode "
                        "(8 Zeichen, z.&nbsp;B. von einem Zettel Ihrer Lehrkraft):</label></p>\n"
                        "<p><input id=\"code\" name=\"code\" size=\"12\" maxlength=\"12\" autocomplete=\"off\" autofocus> "
                        "<input type=\"submit\" value=\"Quiz öffnen\"></p>\n</form>\n</main>\n</body>\n</html>\n");
    return b;
}

QJsonObject quizJson(const Store::Published &q, const QString &base, bool withOwner)
{
    // url is base + "q/" + id, the path handlePublishing serves the page under.
    QJsonObject o{{QStringLiteral("id"), q.id},
                  {QStringLiteral("title"), q.title},
                  {QStringLiteral("version"), q.version},
                  {QStringLiteral("url"), base + QStringLiteral("q/") + q.id},
                  {QStringLiteral("formId"), q.formId},
                  {QStringLiteral("published"), iso(q.publishedAt)},
                  {QStringLiteral("open"), isoOrNull(q.openFrom)},
                  {QStringLiteral("close"), isoOrNull(q.openUntil)},
                  {QStringLiteral("minutes"), q.minutes},
                  {QStringLiteral("codesRequired"), q.codesRequired},
                  {QStringLiteral("withdrawn"), isoOrNull(q.withdrawnAt)}};
    // Added only with withOwner, which listQuizzes and quizEntry set for admins.
    if (withOwner)
        o.insert(QStringLiteral("owner"), q.ownerName);
    return o;
}

} // namespace

// A configured publicUrl wins. Otherwise the Host header is used when it consists only of letters,
// digits, dots, colons, brackets and hyphens, at most 255 of them. Anything else falls back to the
// configured host and port, with an IPv6 host in brackets, so host ::1 and port 8080 give
// [::1]:8080.
QString QuizServer::publicBase(const httplib::Request &req) const
{
    if (!m_config.publicUrl.isEmpty())
        return m_config.publicUrl;
    QString host = text(req.get_header_value("Host")).trimmed();
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.:\\[\\]-]{1,255}$"));
    if (!hostPattern.match(host).hasMatch())
        host = QStringLiteral("%1:%2").arg(m_config.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_config.host + QLatin1Char(']') : m_config.host)
                   .arg(m_port);
    // basePath is appended as configured; quizJson adds "q/" directly after it.
    return (viaHttps(req) ? QStringLiteral("https://") : QStringLiteral("http://")) + host + m_config.basePath;
}

QString QuizServer::signTicket(const QString &quizId, int version, qint64 loadTime, const QString &code) const
{
    // The ticket is quizId.version.loadTime.code followed by its MAC. Quiz ids are limited to
    // letters, digits, _ and -, and base64url has no dot, so a ticket whose code has no dot splits
    // into five parts. The code part is empty without a code: "abc.2.1700000000..<mac>".
    const QString payload = QStringLiteral("%1.%2.%3.%4").arg(quizId).arg(version).arg(loadTime).arg(code);
    // The prefix differs from codeHash's pruvex-code prefix under the same secret, so equal
    // payloads never give the same MAC input for both kinds.
    const QByteArray mac = Accounts::hmac(m_secret, QByteArrayLiteral("pruvex-page\n") + payload.toLatin1());
    return payload + QLatin1Char('.') + QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString QuizServer::codeHash(const QString &quizId, const QString &code) const
{
    // Keyed by quiz id as well, so one code gives different hashes in different quizzes. Only this
    // hex hash is looked up and handed to the store.
    return QString::fromLatin1(Accounts::hmac(m_secret, QByteArrayLiteral("pruvex-code\n") + quizId.toLatin1() + '\n' + code.toLatin1()).toHex());
}

bool QuizServer::isOpen(const Store::Published &quiz, qint64 now, QString *why) const
{
    // Zero disables a bound. The start is inclusive and the end exclusive: at now == openUntil the
    // quiz is already closed.
    if (quiz.openFrom && now < quiz.openFrom) {
        *why = QStringLiteral("Dieses Quiz ist erst ab %1 geöffnet. Bitte kommen Sie dann wieder.").arg(localTime(quiz.openFrom));
        return false;
    }
    if (quiz.openUntil && now >= quiz.openUntil) {
        *why = QStringLiteral("Dieses Quiz war bis %1 geöffnet und nimmt keine Antworten mehr an.").arg(localTime(quiz.openUntil));
        return false;
    }
    return true;
}

// Routes the publishing paths below basePath. It returns true when it has answered and false for
// paths it leaves to the caller. The exact API paths come first, then api/quizzes/<id>, then any
// other api/ path as a JSON 404, and last the quiz page q/<id>. HEAD is treated as GET throughout.
bool QuizServer::handlePublishing(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    const QString path = text(req.path);
    if (!path.startsWith(m_config.basePath))
        return false;
    // The remainder is compared without a leading slash, as in api/login.
    const QString rest = path.mid(m_config.basePath.size());
    static const QRegularExpression quizPath(QStringLiteral("^api/quizzes/([A-Za-z0-9_-]{1,64})$"));
    static const QRegularExpression pagePath(QStringLiteral("^q/([A-Za-z0-9_-]{1,64})$"));
    const bool get = req.method == "GET" || req.method == "HEAD";
    auto notAllowed = [&](const char *allow) {
        res.set_header("Allow", allow);
        sendJsonError(res, 405, QStringLiteral("Diese Adresse nimmt keine %1-Anfragen an.").arg(text(req.method)));
    };

    if (rest == QLatin1String("api/login")) {
        if (req.method == "POST")
            login(req, res, reader);
        else
            notAllowed("POST");
        return true;
    }
    if (rest == QLatin1String("api/logout")) {
        if (req.method == "POST")
            logout(req, res);
        else
            notAllowed("POST");
        return true;
    }
    if (rest == QLatin1String("api/quizzes")) {
        if (!get && req.method != "POST") {
            notAllowed("GET, HEAD, POST");
            return true;
        }
        Store::User user;
        // authorise has already sent 401 or 503 when it fails.
        if (!authorise(req, res, &user))
            return true;
        if (get)
            listQuizzes(req, res, user);
        else
            publishQuiz(req, res, reader, user);
        return true;
    }
    if (const auto m = quizPath.match(rest); m.hasMatch()) {
        if (!get && req.method != "DELETE") {
            notAllowed("GET, HEAD, DELETE");
            return true;
        }
        Store::User user;
        if (authorise(req, res, &user))
            quizEntry(req, res, user, m.captured(1));
        return true;
    }
    if (rest.startsWith(QLatin1String("api/"))) {
        sendNotFound(res);
        return true;
    }
    if (const auto m = pagePath.match(rest); m.hasMatch()) {
        if (get) {
            servePage(req, res, m.captured(1));
        } else {
            res.set_header("Allow", "GET, HEAD");
            sendHtml(res, 405, Pages::error(QStringLiteral("Methode nicht erlaubt"), QStringLiteral("Das Quiz wird mit GET abgerufen.")));
        }
        return true;
    }
    return false;
}

// Accepts only a Bearer token of 43 base64url characters and looks up its SHA-256 hex, so a
// malformed header gets 401 without a store call. A store failure gives 503 with Retry-After. A
// session the store does not return gives 401 with WWW-Authenticate.
bool QuizServer::authorise(const httplib::Request &req, httplib::Response &res, Store::User *user)
{
    const QString header = text(req.get_header_value("Authorization")).trimmed();
    const QString token = header.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive) ? header.mid(7).trimmed() : QString();
    static const QRegularExpression tokenPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    QString error;
    Store::Outcome found = Store::Outcome::Missing;
    if (tokenPattern.match(token).hasMatch())
        found = m_store.session(Accounts::sha256Hex(token), m_clock(), user, &error);
    if (found == Store::Outcome::Done)
        return true;
    if (found == Store::Outcome::Failed) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Die Anmeldung kann gerade nicht geprüft werden; bitte versuchen Sie es gleich noch einmal."));
        return false;
    }
    res.set_header("WWW-Authenticate", "Bearer");
    sendJsonError(res, 401, QStringLiteral("Bitte melden Sie sich an (die Anmeldung fehlt oder ist abgelaufen)."));
    return false;
}

// Checks a password under the login lock rules. Locks are looked up under the user name and both
// address keys, keys.at(0) and keys.at(1). Failures are recorded under the name and keys.at(0)
// only, and a right password clears only the name's failures.
AdminArea::LoginCheck QuizServer::checkLogin(const QString &name, const QString &password, const QString &address, Store::User *user,
                                             qint64 *lockedUntil)
{
    const qint64 now = m_clock();
    // Names and addresses are counted alike, whether the user exists or not.
    // The address is kept only as its salted hash; a lock made under the
    // hour's salt before still holds.
    const QStringList keys = addressKeys(address);
    // The name is cut to 100 characters, so even a long name makes a bounded subject.
    const QStringList subjects = {QStringLiteral("user:") + name.left(100), QStringLiteral("address:") + keys.at(0)};
    QString error;
    qint64 until = 0;
    if (!m_store.loginLockedUntil(subjects + QStringList{QStringLiteral("address:") + keys.at(1)}, now, &until, &error))
        return AdminArea::LoginCheck::Unavailable;
    if (until > now) {
        *lockedUntil = until;
        return AdminArea::LoginCheck::Locked;
    }
    // A name that is not a valid user name is treated like an unknown user, without a store
    // lookup.
    const Store::Outcome found = Accounts::isUserName(name) ? m_store.user(name, user, &error) : Store::Outcome::Missing;
    if (found == Store::Outcome::Failed)
        return AdminArea::LoginCheck::Unavailable;
    bool right = false;
    // Without a user, verifyDummy runs on the password, so a verification happens either way.
    if (found == Store::Outcome::Done)
        right = Accounts::verifyPassword(user->passwordHash, password);
    else
        Accounts::verifyDummy(password);
    if (!right) {
        m_store.addLoginFailure(subjects, now, loginWindowSeconds, maxLoginFailures, loginWindowSeconds, &error);
        return AdminArea::LoginCheck::Wrong;
    }
    m_store.clearLoginFailures(subjects.first(), &error);
    return AdminArea::LoginCheck::Right;
}

void QuizServer::login(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    std::string body;
    bool tooLarge = false;
    // A 413 already set on res before this handler is also taken as a body that is too large.
    if (!readBody(reader, 4096, &body, &tooLarge) || res.status == 413) {
        sendJsonError(res, tooLarge || res.status == 413 ? 413 : 400, QStringLiteral("Die Anmeldung kam nicht vollständig an."));
        return;
    }
    // A body that is not a JSON object gives an empty object, so it ends in the 400 below.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QString name = o.value(QStringLiteral("user")).toString();
    const QString password = o.value(QStringLiteral("password")).toString();
    if (name.isEmpty() || password.isEmpty()) {
        sendJsonError(res, 400, QStringLiteral("Die Anmeldung braucht JSON mit \"user\" und \"password\"."));
        return;
    }
    const qint64 now = m_clock();
    Store::User user;
    qint64 until = 0;
    switch (checkLogin(name, password, clientAddress(req), &user, &until)) {
    case AdminArea::LoginCheck::Unavailable:
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Die Anmeldung ist gerade nicht möglich; bitte versuchen Sie es gleich noch einmal."));
        return;
    case AdminArea::LoginCheck::Locked:
        // Seconds until the lock ends, at least 1, so a lock that ends this very second still says
        // 1.
        res.set_header("Retry-After", std::to_string(qMax<qint64>(1, until - now)));
        sendJsonError(res, 429,
                      QStringLiteral("Zu viele fehlgeschlagene Anmeldungen. Bitte warten Sie %1 Minuten und versuchen Sie es dann noch einmal.")
                          .arg(loginWindowSeconds / 60));
        return;
    case AdminArea::LoginCheck::Wrong:
        sendJsonError(res, 401, QStringLiteral("Benutzername oder Passwort ist falsch."));
        return;
    case AdminArea::LoginCheck::Right:
        break;
    }
    QString error;
    // The plain token goes to the client once; the store gets only its SHA-256 hex, which is what
    // authorise looks up.
    const QString token = Accounts::randomToken(32);
    const qint64 expires = now + sessionSeconds;
    if (!m_store.addSession(Accounts::sha256Hex(token), user.id, expires, &error)) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Die Anmeldung ist gerade nicht möglich; bitte versuchen Sie es gleich noch einmal."));
        return;
    }
    sendJson(res, 200,
             {{QStringLiteral("token"), token},
              {QStringLiteral("expires"), iso(expires)},
              {QStringLiteral("user"), user.name},
              {QStringLiteral("admin"), user.admin}});
}

void QuizServer::logout(const httplib::Request &req, httplib::Response &res)
{
    Store::User user;
    if (!authorise(req, res, &user))
        return;
    // authorise has checked that the header is "Bearer " plus a well-formed token, so mid(7)
    // reaches the token.
    const QString token = text(req.get_header_value("Authorization")).trimmed().mid(7).trimmed();
    QString error;
    if (!m_store.removeSession(Accounts::sha256Hex(token), &error)) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Die Abmeldung ist gerade nicht möglich."));
        return;
    }
    sendJson(res, 200, {{QStringLiteral("ok"), true}});
}

void QuizServer::listQuizzes(const httplib::Request &req, httplib::Response &res, const Store::User &user)
{
    QString error;
    // Admins pass 0 instead of their id and get the owner names in the list.
    const QList<Store::Published> list = m_store.publishedQuizzes(user.admin ? 0 : user.id, &error);
    if (!error.isEmpty()) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Die Liste kann gerade nicht gelesen werden."));
        return;
    }
    const QString base = publicBase(req);
    QJsonArray out;
    for (const Store::Published &q : list) {
        QJsonObject o = quizJson(q, base, user.admin);
        o.insert(QStringLiteral("submissions"), q.submissions);
        o.insert(QStringLiteral("codesOpen"), q.codesOpen);
        out.append(o);
    }
    sendJson(res, 200, {{QStringLiteral("quizzes"), out}});
}

void QuizServer::quizEntry(const httplib::Request &req, httplib::Response &res, const Store::User &user, const QString &id)
{
    Store::Published q;
    QString error;
    const Store::Outcome found = m_store.published(id, &q, &error);
    if (found == Store::Outcome::Failed) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Das Quiz kann gerade nicht gelesen werden."));
        return;
    }
    // Another teacher's quiz is as absent as one that never was.
    if (found != Store::Outcome::Done || (q.ownerId != user.id && !user.admin)) {
        sendNotFound(res);
        return;
    }
    // GET and HEAD return the quiz; routing allows only those and DELETE here.
    if (req.method != "DELETE") {
        sendJson(res, 200, quizJson(q, publicBase(req), user.admin));
        return;
    }
    const qint64 now = m_clock();
    const Store::Outcome done = m_store.withdraw(id, now, &error);
    if (done == Store::Outcome::Failed) {
        res.set_header("Retry-After", "10");
        sendJsonError(res, 503, QStringLiteral("Das Quiz kann gerade nicht zurückgezogen werden."));
        return;
    }
    // Missing from withdraw is answered as already withdrawn, with 410.
    if (done == Store::Outcome::Missing) {
        sendJsonError(res, 410, QStringLiteral("Das Quiz ist schon zurückgezogen."));
        return;
    }
    sendJson(res, 200, {{QStringLiteral("id"), id}, {QStringLiteral("withdrawn"), iso(now)}});
}

// Publishes a project file sent as the body, either as a new quiz or, with ?replace=<id>, as a new
// version of an existing one. It checks the type and size, the access parameters, the project
// itself and its question count, then the quiz to replace, and only then writes anything.
void QuizServer::publishQuiz(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader, const Store::User &user)
{
    const std::string type = req.get_header_value("Content-Type");
    // rfind with position 0 is a prefix test, so parameters such as "; charset=utf-8" after the
    // type are allowed.
    if (type.rfind("application/xml", 0) != 0 && type.rfind("text/xml", 0) != 0 && type.rfind("application/octet-stream", 0) != 0) {
        sendJsonError(res, 415, QStringLiteral("Der Quiz-Server erwartet die Projektdatei als application/xml."));
        return;
    }
    const size_t limit = size_t(m_config.maxQuizKb) * 1024;
    std::string body;
    bool tooLarge = false;
    // A body that is too large is caught both from a declared Content-Length before reading and
    // while reading; the connection is closed after the error.
    if ((req.has_header("Content-Length") && req.get_header_value<uint64_t>("Content-Length") > limit) ||
        !readBody(reader, limit, &body, &tooLarge) || res.status == 413) {
        res.set_header("Connection", "close");
        if (tooLarge || res.status == 413 || req.get_header_value<uint64_t>("Content-Length") > limit)
            sendJsonError(res, 413, QStringLiteral("Die Projektdatei ist größer als die erlaubten %1 KB.").arg(m_config.maxQuizKb));
        else
            sendJsonError(res, 400, QStringLiteral("Die Projektdatei kam nicht vollständig an."));
        return;
    }

    // The access rules: query parameters, each optional.
    auto param = [&req](const char *name) { return req.has_param(name) ? text(req.get_param_value(name)) : QString(); };
    const QString replace = param("replace");
    bool ok = true;
    const bool codesGiven = req.has_param("codes");
    // An absent parameter counts as 0, while a present one has to parse; "codes=abc" fails toInt
    // and is refused.
    const int codes = codesGiven ? param("codes").toInt(&ok) : 0;
    if (!ok || codes < 0 || codes > 1000) {
        sendJsonError(res, 400, QStringLiteral("codes muss eine Zahl von 0 bis 1000 sein."));
        return;
    }
    const bool minutesGiven = req.has_param("minutes");
    const int minutes = minutesGiven ? param("minutes").toInt(&ok) : 0;
    if (!ok || minutes < 0 || minutes > 100000) {
        sendJsonError(res, 400, QStringLiteral("minutes muss eine Zahl von 0 bis 100000 sein (0: keine Zeitgrenze)."));
        return;
    }
    const qint64 openFrom = parseTime(param("open"));
    const qint64 openUntil = parseTime(param("close"));
    if (openFrom < 0 || openUntil < 0) {
        sendJsonError(res, 400, QStringLiteral("open und close sind Zeitpunkte nach ISO 8601, etwa 2026-12-14T08:00 (Serverzeit) oder 2026-12-14T08:00+01:00."));
        return;
    }

    ::Quiz quiz;
    QString reason;
    if (!ProjectFile::fromBytes(quiz, QByteArray::fromStdString(body), &reason)) {
        sendJsonError(res, 400, reason.isEmpty() ? ProjectFile::notAProjectMessage() : ProjectFile::notAProjectMessage() + QLatin1Char(' ') + reason);
        return;
    }
    if (quiz.questions().count() > m_config.maxQuestions) {
        sendJsonError(res, 400, QStringLiteral("Das Quiz hat %1 Fragen; dieser Server wertet höchstens %2 aus.")
                                    .arg(quiz.questions().count())
                                    .arg(m_config.maxQuestions));
        return;
    }

    QString error;
    Store::Published p;
    // A quiz to replace must exist, must belong to the user unless the user is an admin, and must
    // not be withdrawn. Another teacher's quiz gets the same 404 as an unknown id.
    if (!replace.isEmpty()) {
        const Store::Outcome found = m_store.published(replace, &p, &error);
        if (found == Store::Outcome::Failed) {
            res.set_header("Retry-After", "10");
            sendJsonError(res, 503, QStringLiteral("Das Quiz kann gerade nicht gelesen werden."));
            return;
        }
        if (found != Store::Outcome::Done || (p.ownerId != user.id && !user.admin)) {
            sendJsonError(res, 404, QStringLiteral("Ein Quiz mit der Kennung \"%1\" gibt es nicht.").arg(replace.left(64)));
            return;
        }
        if (p.withdrawnAt) {
            sendJsonError(res, 410, QStringLiteral("Das Quiz \"%1\" ist zurückgezogen und kann nicht ersetzt werden.").arg(replace.left(64)));
            return;
        }
    } else {
        p.id = Accounts::randomToken(12);
        p.ownerId = user.id;
        // Above the ids the editor draws for exported pages, so that no
        // exported page shares its id by chance.
        for (int i = 0; i < 20 && p.formId.isEmpty(); ++i) {
            // bounded(990000000) gives 0 to 989 999 999, so form ids run from 10 000 000 to 999
            // 999 999. Up to 20 draws are tried; a store failure or 20 taken ids end in 503.
            const QString id = QString::number(10000000 + qint64(QRandomGenerator::system()->bounded(990000000)));
            Store::Published other;
            const Store::Outcome taken = m_store.publishedByFormId(id, &other, &error);
            if (taken == Store::Outcome::Missing)
                p.formId = id;
            else if (taken == Store::Outcome::Failed)
                break;
        }
        if (p.formId.isEmpty()) {
            res.set_header("Retry-After", "10");
            sendJsonError(res, 503, QStringLiteral("Das Quiz kann gerade nicht gespeichert werden."));
            return;
        }
    }
    p.title = quiz.text(SettingKey::edtFormTitel);
    // On replace, open, close and minutes keep their stored values unless given. A new quiz takes
    // them as parsed, with 0 when absent.
    if (replace.isEmpty() || req.has_param("open"))
        p.openFrom = openFrom;
    if (replace.isEmpty() || req.has_param("close"))
        p.openUntil = openUntil;
    if (replace.isEmpty() || minutesGiven)
        p.minutes = minutes;
    // Checked after merging, so a new close is compared with a stored open as well.
    if (p.openFrom && p.openUntil && p.openUntil <= p.openFrom) {
        sendJsonError(res, 400, QStringLiteral("close muss nach open liegen."));
        return;
    }
    QStringList newCodes, hashes;
    if (codesGiven) {
        p.codesRequired = codes > 0;
        // Duplicate draws are thrown away until there are codes distinct codes. codes=0 turns the
        // code requirement off and passes an empty hash list, while no codes parameter passes no
        // list at all.
        while (newCodes.size() < codes) {
            const QString code = Accounts::newAccessCode();
            if (newCodes.contains(code))
                continue;
            newCodes << code;
            hashes << codeHash(p.id, code);
        }
    }
    Store::Fault fault = Store::Fault::None;
    if (m_store.publish(p, QByteArray::fromStdString(body), codesGiven ? &hashes : nullptr, m_clock(), &error, &fault) != Store::Outcome::Done) {
        qWarning("pruvex-server: Quiz nicht gespeichert: %s", qPrintable(error));
        res.set_header("Retry-After", "10");
        // A Refused fault, a conflicting concurrent change, gets 409; every other failure gets
        // 503.
        sendJsonError(res, fault == Store::Fault::Refused ? 409 : 503,
                      fault == Store::Fault::Refused ? QStringLiteral("Das Quiz wurde gleichzeitig anders geändert; bitte noch einmal senden.")
                                                     : QStringLiteral("Das Quiz kann gerade nicht gespeichert werden."));
        return;
    }
    QJsonObject o = quizJson(p, publicBase(req), false);
    // The plain codes appear only in this answer; the store is given their hashes.
    if (codesGiven)
        o.insert(QStringLiteral("codes"), QJsonArray::fromStringList(newCodes));
    // 201 for a new quiz, 200 for a new version.
    sendJson(res, replace.isEmpty() ? 201 : 200, o);
}

// Returns the cached ServedVersion of one quiz version, or builds it from the stored project: the
// participant's page without right answers, plus the hidden key fields from a second page. The
// cache is read under m_versionsMutex but built outside it, so two threads may build the same
// version at once. The insert at the end keeps the later one, and both are complete.
std::shared_ptr<const QuizServer::ServedVersion> QuizServer::servedVersion(const Store::Published &published, int version, QString *error)
{
    const QString key = published.id + QLatin1Char('/') + QString::number(version);
    {
        std::lock_guard lock(m_versionsMutex);
        if (auto it = m_versions.constFind(key); it != m_versions.cend())
            return *it;
    }
    QByteArray project;
    if (m_store.projectVersion(published.id, version, &project, error) != Store::Outcome::Done) {
        if (error->isEmpty())
            *error = QStringLiteral("Die Version %1 des Quiz %2 fehlt.").arg(version).arg(published.id);
        return nullptr;
    }
    ::Quiz quiz;
    QString reason;
    if (!ProjectFile::fromBytes(quiz, project, &reason)) {
        *error = ProjectFile::notAProjectMessage() + QLatin1Char(' ') + reason;
        return nullptr;
    }
    // Form ids drawn by publishQuiz stay below 1 000 000 000 and fit an int.
    const int formId = published.formId.toInt();
    auto v = std::make_shared<ServedVersion>();
    // The participant's page: no right answer, posting here, with the
    // signed field whose value is put in at each load.
    const QString placeholder = QStringLiteral("pruvex-signed-") + Accounts::randomToken(16);
    PageOptions options;
    options.templatePath = m_config.templatePath;
    options.formIdSource = [formId] { return formId; };
    options.withoutRightAnswers = true;
    // Relative to q/<id>, this posts to quiz.php directly under basePath.
    options.formAction = QStringLiteral("../quiz.php");
    options.extraHiddenFields = Handoff::hiddenField(QLatin1String(signedFieldName()), placeholder);
    GeneratedPage page;
    if (!generatePage(quiz, &page, error, options))
        return nullptr;
    const QByteArray mark = placeholder.toLatin1();
    const qsizetype at = page.bytes.indexOf(mark);
    // The random placeholder has to occur exactly once; zero or two occurrences would leave no
    // single place for the ticket.
    if (at < 0 || page.bytes.indexOf(mark, at + 1) >= 0) {
        *error = QStringLiteral("Die Vorlage hat keinen Platz für die Felder des Formulars.");
        return nullptr;
    }
    v->before = page.bytes.left(at);
    v->after = page.bytes.mid(at + mark.size());
    if (!m_config.noticeFile.isEmpty()) {
        // A small link to the server's privacy notice at the end of the
        // page's body, in plain ASCII whatever the page's encoding.
        static const QByteArray link = "<p style=\"font-size:small;text-align:center\"><a href=\"../datenschutz\">Datenschutzhinweis</a></p>\n";
        // toLower works byte by byte and keeps the length, so the index found also fits the
        // original bytes. Without </body>, the link goes at the end.
        const qsizetype end = v->after.toLower().lastIndexOf("</body>");
        v->after.insert(end >= 0 ? end : v->after.size(), link);
    }
    v->contentType = "text/html; charset=" + utf8(quiz.text(SettingKey::encoding));
    v->etag = utf8(QStringLiteral("\"%1-%2\"").arg(published.id).arg(version));
    v->captcha = quiz.flag(SettingKey::chkCaptcha);

    // The key: the hidden fields of the same quiz's page, written through
    // a template that holds them alone.
    PageOptions keyOptions;
    keyOptions.templatePath = QStringLiteral(":/pruvex-server/keyfields.htm");
    keyOptions.formIdSource = [formId] { return formId; };
    GeneratedPage keyPage;
    if (!generatePage(quiz, &keyPage, error, keyOptions))
        return nullptr;
    // Only inputs written in exactly this attribute order and quoting are read. The values are
    // attribute text and go through fromAttribute.
    static const QRegularExpression input(QStringLiteral("<input type=\"hidden\" name=\"([^\"]*)\" value=\"([^\"]*)\">"));
    auto it = input.globalMatch(keyPage.text);
    while (it.hasNext()) {
        const auto m = it.next();
        v->keyFields.append({m.captured(1), fromAttribute(m.captured(2))});
    }

    std::lock_guard lock(m_versionsMutex);
    // The captcha form ids are kept under the same mutex and are not dropped when the cache is
    // cleared.
    if (v->captcha)
        m_publishedCaptchaForms.insert(published.formId);
    // Old versions stay as long as pages of them may still be sent; the
    // memo is bounded all the same.
    if (m_versions.size() >= 10000)
        m_versions.clear();
    // QHash::insert replaces an entry that another thread stored in the meantime.
    return *m_versions.insert(key, v);
}

// Serves a published quiz's page. The checks for withdrawn, not yet or no longer open, and access
// code come first, each with its own page and status; then the cached version is filled with a
// freshly signed ticket.
void QuizServer::servePage(const httplib::Request &req, httplib::Response &res, const QString &id)
{
    // Set first so every error and code page carries the strict policy; it is swapped for kPageCsp
    // only just before the quiz page goes out.
    res.set_header("Content-Security-Policy", kCodeCsp);
    Store::Published q;
    QString error;
    const Store::Outcome found = m_store.published(id, &q, &error);
    if (found == Store::Outcome::Failed) {
        res.set_header("Retry-After", "10");
        sendHtml(res, 503, Pages::error(QStringLiteral("Vorübergehend nicht verfügbar"), QStringLiteral("Das Quiz kann gerade nicht geladen werden.")));
        return;
    }
    if (found == Store::Outcome::Missing) {
        sendHtml(res, 404, Pages::error(QStringLiteral("Quiz nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es kein Quiz. Bitte prüfen Sie die Adresse.")));
        return;
    }
    if (q.withdrawnAt) {
        sendHtml(res, 410, Pages::error(QStringLiteral("Quiz zurückgezogen"), QStringLiteral("Dieses Quiz wurde zurückgezogen und nimmt keine Antworten mehr an.")));
        return;
    }
    const qint64 now = m_clock();
    QString why;
    if (!isOpen(q, now, &why)) {
        sendHtml(res, 403, Pages::error(QStringLiteral("Quiz nicht geöffnet"), why));
        return;
    }
    QString code;
    if (q.codesRequired) {
        const QString typed = text(req.get_param_value("code"));
        // When no code has been typed yet, the empty form is shown and nothing is counted against
        // the rate limit.
        if (typed.trimmed().isEmpty()) {
            sendHtml(res, 200, codePage(q.title, QString()));
            return;
        }
        // Each guess of a code counts like a post.
        if (!m_limiter->allow(clientAddress(req), QDateTime::currentMSecsSinceEpoch())) {
            res.set_header("Retry-After", "60");
            sendHtml(res, 429, codePage(q.title, QStringLiteral("Zu viele Versuche. Bitte warten Sie eine Minute.")));
            return;
        }
        code = Accounts::normaliseAccessCode(typed);
        // A code that normalises to nothing is Unknown without a store lookup; the store sees only
        // the hash.
        const Store::CodeState state = code.isEmpty() ? Store::CodeState::Unknown : m_store.accessCode(q.id, codeHash(q.id, code));
        switch (state) {
        case Store::CodeState::Open:
            break;
        case Store::CodeState::Unavailable:
            res.set_header("Retry-After", "10");
            sendHtml(res, 503, codePage(q.title, QStringLiteral("Der Zugangscode kann gerade nicht geprüft werden. Bitte versuchen Sie es gleich noch einmal.")));
            return;
        case Store::CodeState::Used:
            sendHtml(res, 403, codePage(q.title, QStringLiteral("Dieser Zugangscode wurde schon verwendet. Jeder Code gilt für eine Abgabe.")));
            return;
        case Store::CodeState::Withdrawn:
            sendHtml(res, 403, codePage(q.title, QStringLiteral("Dieser Zugangscode wurde zurückgezogen und gilt nicht mehr.")));
            return;
        case Store::CodeState::Unknown:
            sendHtml(res, 403, codePage(q.title, QStringLiteral("Diesen Zugangscode gibt es für dieses Quiz nicht. Bitte prüfen Sie die Eingabe.")));
            return;
        }
    }
    const std::shared_ptr<const ServedVersion> v = servedVersion(q, q.version, &error);
    if (!v) {
        qWarning("pruvex-server: Seite des Quiz %s nicht erzeugt: %s", qPrintable(q.id), qPrintable(error));
        sendHtml(res, 500, Pages::error(QStringLiteral("Interner Fehler"), QStringLiteral("Die Seite des Quiz konnte nicht erzeugt werden.")));
        return;
    }
    // erase removes the earlier policy header, so only kPageCsp is sent.
    res.headers.erase("Content-Security-Policy");
    res.set_header("Content-Security-Policy", kPageCsp);
    res.set_header("Cache-Control", "no-cache");
    res.set_header("ETag", v->etag);
    // Unchanged since the browser's copy: that copy's signed field is still
    // good, unless it names a load time that a time limit counts from.
    if (code.isEmpty() && q.minutes == 0 && req.get_header_value("If-None-Match") == v->etag) {
        res.status = 304;
        return;
    }
    // With a code the time limit counts from the code's first page, so that
    // loading the page again does not restart it.
    qint64 loadTime = now;
    // Without a code, each load signs the current time. With a code and a time limit, the store
    // returns the time the code first opened the page; 0 or less means the call failed.
    if (!code.isEmpty() && q.minutes > 0) {
        loadTime = m_store.openAccessCode(q.id, codeHash(q.id, code), now);
        if (loadTime <= 0) {
            res.set_header("Retry-After", "10");
            sendHtml(res, 503, Pages::error(QStringLiteral("Vorübergehend nicht verfügbar"), QStringLiteral("Das Quiz kann gerade nicht geladen werden.")));
            return;
        }
    }
    const QByteArray ticket = signTicket(q.id, q.version, loadTime, code).toLatin1();
    std::string body;
    // Reserving the full size first means the three appends do not reallocate.
    body.reserve(size_t(v->before.size() + ticket.size() + v->after.size()));
    body.append(v->before.constData(), size_t(v->before.size()));
    body.append(ticket.constData(), size_t(ticket.size()));
    body.append(v->after.constData(), size_t(v->after.size()));
    res.status = 200;
    res.set_content(std::move(body), v->contentType);
}

// Checks a post to a published quiz before it is scored. On success it writes the server's key
// into form and the quiz's details into pub; on failure it returns false after sending an error
// page. A signed post names its quiz, version, load time and code in the ticket. An unsigned one
// is matched by form id and allowed only for quizzes without codes or time limit, or, with
// acceptUnpublished, for unknown forms, which return true with pub untouched.
bool QuizServer::preparePublishedPost(const httplib::Request &, FormBody &form, Publication *pub, httplib::Response &res)
{
    auto refuse = [&](int status, const QString &title, const QString &message) {
        sendHtml(res, status, Pages::error(title, message));
        return false;
    };
    auto unavailable = [&] {
        res.set_header("Retry-After", "10");
        return refuse(503, QStringLiteral("Vorübergehend nicht verfügbar"),
                      QStringLiteral("Ihre Antworten konnten gerade nicht geprüft werden. Bitte gehen Sie zurück und senden Sie in einigen Minuten noch einmal."));
    };
    const QString forged = QStringLiteral("Das Formular trägt keine gültige Signatur dieses Servers. Ihre Antworten wurden nicht gespeichert. "
                                          "Bitte laden Sie das Quiz neu und senden Sie noch einmal.");
    // The form id is normalised through a number: " 0123" becomes "123", and text that is no
    // number becomes "0".
    const QString formId = QString::number(form.value(QStringLiteral("formid")).trimmed().toLongLong());
    const qint64 now = m_clock();
    Store::Published q;
    QString error;
    qint64 loadTime = 0;
    QString code;

    const QString fieldName = QLatin1String(signedFieldName());
    if (form.has(fieldName)) {
        const QStringList values = form.values(fieldName);
        // More than one value, or a split that is not five parts, is refused as forged.
        const QStringList parts = values.size() == 1 ? values.first().split(QLatin1Char('.')) : QStringList();
        bool ok = parts.size() == 5;
        if (ok) {
            // The MAC is recomputed from the ticket's own four fields and compared with the whole
            // value.
            const QByteArray expected = signTicket(parts[0], parts[1].toInt(), parts[2].toLongLong(), parts[3]).toLatin1();
            ok = Accounts::sameBytes(expected, values.first().toLatin1());
        }
        if (!ok)
            return refuse(400, QStringLiteral("Ungültiges Formular"), forged);
        const Store::Outcome found = m_store.published(parts[0], &q, &error);
        if (found == Store::Outcome::Failed)
            return unavailable();
        // A signature of another quiz, sent with this one's form.
        if (found != Store::Outcome::Done || q.formId != formId)
            return refuse(400, QStringLiteral("Ungültiges Formular"), forged);
        pub->version = parts[1].toInt();
        // The version must lie between 1 and the quiz's current one, so older pages still post
        // against their own version's key.
        if (pub->version < 1 || pub->version > q.version)
            return refuse(400, QStringLiteral("Ungültiges Formular"), forged);
        loadTime = parts[2].toLongLong();
        code = parts[3];
    } else {
        const Store::Outcome found = m_store.publishedByFormId(formId, &q, &error);
        if (found == Store::Outcome::Failed)
            return unavailable();
        if (found == Store::Outcome::Missing) {
            if (m_config.acceptUnpublished)
                return true;
            return refuse(403, QStringLiteral("Quiz nicht veröffentlicht"),
                          QStringLiteral("Dieser Server wertet nur Quizze aus, die auf ihm veröffentlicht wurden. Ihre Antworten wurden nicht "
                                         "gespeichert. Bitte melden Sie das der Person, die das Quiz veröffentlicht hat."));
        }
        // An exported page of a published quiz: scored with the published
        // key; what only the served page can prove, it cannot.
        if (q.codesRequired || q.minutes > 0)
            return refuse(403, QStringLiteral("Bitte das veröffentlichte Quiz verwenden"),
                          QStringLiteral("Dieses Quiz nimmt Antworten nur über seine veröffentlichte Seite an. Ihre Antworten wurden "
                                         "nicht gespeichert. Bitte öffnen Sie das Quiz über die Adresse, die Sie bekommen haben."));
        pub->version = q.version;
    }
    if (q.withdrawnAt)
        return refuse(410, QStringLiteral("Quiz zurückgezogen"),
                      QStringLiteral("Dieses Quiz wurde zurückgezogen und nimmt keine Antworten mehr an. Ihre Antworten wurden nicht gespeichert."));
    QString why;
    // Openness is checked at the time of the post, so a page loaded before close and sent after it
    // is refused.
    if (!isOpen(q, now, &why))
        return refuse(403, QStringLiteral("Quiz nicht geöffnet"), why + QStringLiteral(" Ihre Antworten wurden nicht gespeichert."));
    if (q.codesRequired) {
        if (code.isEmpty())
            return refuse(403, QStringLiteral("Zugangscode fehlt"),
                          QStringLiteral("Dieses Quiz braucht einen Zugangscode. Ihre Antworten wurden nicht gespeichert."));
        pub->accessCodeHash = codeHash(q.id, code);
        // The code state is read again here, so a code used since the page loaded is refused.
        switch (m_store.accessCode(q.id, pub->accessCodeHash)) {
        case Store::CodeState::Open:
            break;
        case Store::CodeState::Unavailable:
            return unavailable();
        case Store::CodeState::Used:
            return refuse(403, QStringLiteral("Zugangscode schon verwendet"),
                          QStringLiteral("Mit diesem Zugangscode wurden schon Antworten abgegeben; jeder Code gilt für eine Abgabe. "
                                         "Ihre Antworten wurden nicht gespeichert."));
        case Store::CodeState::Withdrawn:
        case Store::CodeState::Unknown:
            return refuse(403, QStringLiteral("Zugangscode ungültig"),
                          QStringLiteral("Dieser Zugangscode gilt nicht mehr. Ihre Antworten wurden nicht gespeichert."));
        }
        pub->accessCode = code;
    }
    // A post is late when it comes after load time plus minutes plus graceSeconds. With 20 minutes
    // and load time 1 000, a post at 2 201 + graceSeconds is late and one at 2 200 + graceSeconds
    // is not. The unsigned path reaches this only with minutes 0, where a loadTime of 0 never
    // counts.
    pub->late = q.minutes > 0 && now > loadTime + qint64(q.minutes) * 60 + graceSeconds;

    const std::shared_ptr<const ServedVersion> v = servedVersion(q, pub->version, &error);
    if (!v) {
        qWarning("pruvex-server: Schlüssel des Quiz %s nicht gelesen: %s", qPrintable(q.id), qPrintable(error));
        return unavailable();
    }
    // The form's own description of the quiz, right answers included, is
    // not believed: the server's takes its place.
    for (const QString &name : form.names())
        if (isKeyField(name) || name == fieldName)
            form.set(name, {});
    // The key fields were emptied first, so a posted value under such a name is dropped even where
    // the server's key has none.
    QHash<QString, QStringList> key;
    QStringList order;
    // Values are grouped by name in order of first appearance: (FA1,x), (FA2,y), (FA1,z) become
    // FA1 = [x, z] and FA2 = [y].
    for (const auto &[name, value] : v->keyFields) {
        if (!key.contains(name))
            order << name;
        key[name] << value;
    }
    for (const QString &name : order)
        form.set(name, key.value(name));
    pub->published = true;
    pub->quizId = q.id;
    return true;
}

// True only for form ids whose version with a captcha was built by servedVersion since the server
// started.
bool QuizServer::isPublishedForm(const QString &formId) const
{
    std::lock_guard lock(m_versionsMutex);
    return m_publishedCaptchaForms.contains(formId);
}
