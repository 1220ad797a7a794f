/*
 * Answers the public HTTP side of the quiz server. The constructor sets up the listener with
 * connection limits and default security headers. Each request then goes to the admin area, then
 * to publishing, then to the GET and POST handlers here, and handleError fills in any error status
 * left without a body. A POST to quiz.php passes rate, size and type checks, form parsing, the
 * published-quiz checks and, when needed, a captcha check before the submission is saved and a
 * result page is sent. bind must come before run, which keeps a maintenance thread going until
 * stop or the destructor sets m_stopping under its mutex.
 */
#include "quizserver.h"

#include "accounts.h"

#include "captcha.h"
#include "formbody.h"
#include "httplistener.h"
#include "pages.h"
#include "ratelimiter.h"
#include "requestheaders.h"
#include "version.h"
#include "store.h"
#include "submission.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

namespace {

const char *const kHtml = "text/html; charset=utf-8";
// Name of the cookie that carries the captcha token from the picture request to the form post.
const char *const kCookie = "pruvex_captcha";

std::string utf8(const QString &s)
{
    return s.toStdString();
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Sets the status, the caching header and an HTML body in one call. The default no-cache lets the
// browser keep the page but makes it revalidate before using it again.
void sendPage(httplib::Response &res, int status, const QString &page, const char *cache = "no-cache")
{
    res.status = status;
    res.set_header("Cache-Control", cache);
    res.set_content(utf8(page), kHtml);
}

void sendError(httplib::Response &res, int status, const QString &title, const QString &message)
{
    sendPage(res, status, Pages::error(title, message));
}

// The database cannot be reached or fails: try again shortly.
void sendUnavailable(httplib::Response &res, const QString &message)
{
    // Ten seconds, the same for every 503 this file sends.
    res.set_header("Retry-After", "10");
    sendError(res, 503, QStringLiteral("Vorübergehend nicht verfügbar"), message);
}

// The value of one cookie of the request; empty when not sent.
QString cookie(const httplib::Request &req, const char *name)
{
    return RequestHeaders::cookieValue(text(req.get_header_value("Cookie")), QLatin1String(name));
}

// Accepts exactly the form newToken produces: 32 lowercase hex digits. Anything else, uppercase
// hex included, fails and gets replaced by a new token.
bool isToken(const QString &s)
{
    if (s.size() != 32)
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// Four 32-bit words from the system generator, each written as 8 zero-padded hex digits, make a
// 32-character token; for example, the word 0x1a becomes "0000001a".
QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString s;
    for (quint32 w : words)
        s += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return s;
}

// Needs strict parsing, an http or https scheme and a non-empty host, so a relative address or one
// with another scheme fails.
bool isWebAddress(const QString &s)
{
    const QUrl url(s, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

// The resources of the server's library, which a static library does not
// register by itself.
static void initResources()
{
    // Q_INIT_RESOURCE must be used outside any namespace, which is why this function sits outside
    // the anonymous namespace.
    Q_INIT_RESOURCE(publish);
}

// Builds the listener but does not bind it. The limiter keys addresses through addressKeys, which
// needs the secret that bind loads. It gets the store only for the QPSQL driver and nullptr
// otherwise.
QuizServer::QuizServer(const ServerConfig &config, Store &store)
    : m_config(config)
    , m_store(store)
    , m_limiter(std::make_unique<RateLimiter>(config.postsPerMinute,
                                              config.qtDriver() == QLatin1String("QPSQL") ? &store : nullptr,
                                              [this](const QString &address) { return addressKeys(address); }))
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_mailState(QStringLiteral("nicht eingerichtet"))
{
    initResources();
    Accounts::init();
    // For the body limit below: maxBodyKb 64 and maxQuizKb 512 let bodies of up to 524288 bytes
    // through the listener, and handlePost then holds forms to 65536 bytes.
    HttpListener::Options o;
    o.host = utf8(config.host);
    o.port = config.port;
    o.threads = config.threads;
    o.readTimeoutSeconds = config.readTimeoutSeconds;
    o.writeTimeoutSeconds = config.writeTimeoutSeconds;
    o.requestTimeoutSeconds = config.requestTimeoutSeconds;
    o.maxConnections = config.maxConnections;
    o.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    // The larger of a form and a project file; each route keeps its own.
    o.maxBody = size_t(std::max(config.maxBodyKb, config.maxQuizKb)) * 1024;
    // A reverse proxy brings every participant over its own connections.
    for (const QString &proxy : config.trustedProxies)
        o.unlimitedAddresses.insert(utf8(proxy));
    // No script runs in any page of the server; pictures of question texts
    // may come from the web.
    o.defaultHeaders = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data: http: https:; form-action 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
    };
    // Handlers are tried in order, and the first that takes the request ends the chain. m_admin is
    // null until bind, so until then its paths fall through to the others.
    m_server = std::make_unique<HttpListener>(o, [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        if (m_admin && m_admin->handle(req, res, reader))
            ;
        else if (handlePublishing(req, res, reader))
            ;
        else if (req.method == "GET" || req.method == "HEAD")
            handleGet(req, res);
        else if (req.method == "POST")
            handlePost(req, res, reader);
        else
            handleOtherMethod(req, res);
        // Every error status, whichever handler set it, passes through handleError, which leaves
        // responses that already have a body unchanged.
        if (res.status >= 400)
            handleError(req, res);
    });
}

// Setting m_stopping under the mutex before notifying means maintain either sees it in its wait
// predicate or is woken after it is set. The join covers a thread that run has not already joined.
QuizServer::~QuizServer()
{
    {
        std::lock_guard lock(m_maintenanceMutex);
        m_stopping = true;
    }
    m_maintenanceWake.notify_all();
    if (m_maintenance.joinable())
        m_maintenance.join();
}

QString QuizServer::version()
{
    return QStringLiteral(PRUVEX_VERSION_FULL);
}

// Returns the bound port, or -1. The data folder and the secret come first, so the admin area and
// addressKeys have the secret before any request is served; each step that fails reports through
// error.
int QuizServer::bind(QString *error)
{
    // The secret of the signed fields lives in the data folder, beside the
    // database, for every server process on that database; with
    // PostgreSQL the folder may hold nothing else yet.
    if (!Store::prepareFolder(m_config.dataFolder(), error))
        return -1;
    m_secret = Accounts::loadOrCreateSecret(m_config.dataFolder(), error);
    if (m_secret.isEmpty())
        return -1;
    AdminArea::Services services;
    services.basePath = m_config.basePath;
    services.secret = m_secret;
    // These wrappers call back into this object at call time, so they follow any later change to
    // m_clock.
    services.clock = [this] { return m_clock(); };
    services.clientAddress = [this](const httplib::Request &req) { return clientAddress(req); };
    services.viaHttps = [this](const httplib::Request &req) { return viaHttps(req); };
    services.defaultRetentionDays = m_config.defaultRetentionDays;
    services.checkLogin = [this](const QString &name, const QString &password, const QString &address, Store::User *user,
                                 qint64 *until) { return checkLogin(name, password, address, user, until); };
    m_admin = std::make_unique<AdminArea>(std::move(services), m_store);
    std::string reason;
    m_port = m_server->bind(&reason);
    if (m_port < 0)
        *error = QStringLiteral("Der Server kann nicht auf %1:%2 hören (Adresse belegt oder nicht erlaubt).").arg(m_config.host).arg(m_config.port);
    return m_port;
}

// Blocks while the listener serves. The maintenance thread starts only if stop has not been called
// and no thread is running yet; for example, calling stop before run leaves m_stopping true, so no
// thread starts. Afterwards the thread is stopped and joined. false means the listener could not
// serve.
bool QuizServer::run(QString *error)
{
    {
        std::lock_guard lock(m_maintenanceMutex);
        if (!m_stopping && !m_maintenance.joinable())
            m_maintenance = std::thread([this] { maintain(); });
    }
    const bool served = m_server->run();
    {
        std::lock_guard lock(m_maintenanceMutex);
        m_stopping = true;
    }
    m_maintenanceWake.notify_all();
    if (m_maintenance.joinable())
        m_maintenance.join();
    if (served)
        return true;
    if (error)
        *error = QStringLiteral("Der Server kann auf %1:%2 keine Anfragen annehmen.").arg(m_config.host).arg(m_port);
    return false;
}

// Does not join the thread; run does that once the listener returns.
void QuizServer::stop()
{
    {
        std::lock_guard lock(m_maintenanceMutex);
        m_stopping = true;
    }
    m_maintenanceWake.notify_all();
    m_server->stop();
}

// Holds the mutex only around the m_stopping checks and the wait, so retention and address cleanup
// run unlocked and stop does not wait for the database. Retention runs on the first pass and then
// once at least 3600 seconds have passed since its last success, so a failed run is tried again on
// the next wake. The interval is read again on each wait.
void QuizServer::maintain()
{
    std::unique_lock lock(m_maintenanceMutex);
    while (!m_stopping) {
        lock.unlock();
        if (m_lastRetention == 0 || m_clock() - m_lastRetention >= 3600)
            runRetention();
        forgetAddresses();
        lock.lock();
        m_maintenanceWake.wait_for(lock, std::chrono::milliseconds(m_maintenanceIntervalMs.load()), [this] { return m_stopping; });
    }
}

// Deletes submissions whose retention has run out and logs one line per quiz or per group of
// unpublished forms. done is filled only on success. m_lastRetention moves only on success, which
// is what lets maintain retry.
bool QuizServer::runRetention(QList<Store::Expired> *done, QString *error)
{
    const qint64 now = m_clock();
    QList<Store::Expired> expired;
    QString why;
    if (!m_store.deleteExpired(now, m_config.defaultRetentionDays, &expired, &why)) {
        // Tried again at the next look at the clock.
        qWarning("pruvex-server: abgelaufene Abgaben nicht gelöscht: %s", qPrintable(why));
        if (error)
            *error = why;
        return false;
    }
    m_lastRetention = now;
    for (const Store::Expired &e : std::as_const(expired))
        qInfo("pruvex-server: Aufbewahrungsfrist abgelaufen: %d Abgaben von %s gelöscht", e.deleted,
              qPrintable(e.quizId.isEmpty() ? QStringLiteral("Formularen ohne veröffentlichtes Quiz") : QStringLiteral("Quiz ") + e.quizId));
    if (done)
        *done = expired;
    return true;
}

// Passes the clock in seconds, the wall time in milliseconds and addressSeconds. A failure is only
// logged; the cleanup runs again on the next wake.
void QuizServer::forgetAddresses()
{
    QString error;
    if (!m_store.forgetAddresses(m_clock(), QDateTime::currentMSecsSinceEpoch(), addressSeconds, &error))
        qWarning("pruvex-server: alte Adress-Hashes nicht gelöscht: %s", qPrintable(error));
}

// Gives two keys for an address, one for the current hour and one for the hour before. Each hour's
// salt is an HMAC of the secret, so the keys change every hour and the store receives keys in
// place of the address. Example: at clock 7250 the hour is 2, giving keys under the salts of hours
// 2 and 1. A captcha stored with key 0 at 7199 (hour 1) is therefore still matched at 7250 through
// the second key.
QStringList QuizServer::addressKeys(const QString &address) const
{
    const qint64 hour = m_clock() / 3600;
    QStringList keys;
    for (qint64 h : {hour, hour - 1}) {
        const QByteArray salt = Accounts::hmac(m_secret, QByteArrayLiteral("address-salt:") + QByteArray::number(h));
        keys << QString::fromLatin1(Accounts::hmac(salt, address.toUtf8()).toHex());
    }
    return keys;
}

// Serves the administrator's HTML file as written, reading it again on each request. Without a
// configured file the path gets the usual 404; an unreadable file gets a 404 and a log line.
void QuizServer::privacyNotice(httplib::Response &res)
{
    if (m_config.noticeFile.isEmpty()) {
        sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es nichts."));
        return;
    }
    QFile file(m_config.noticeFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("pruvex-server: der Datenschutzhinweis %s ist nicht lesbar", qPrintable(m_config.noticeFile));
        sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Der Datenschutzhinweis ist gerade nicht verfügbar."));
        return;
    }
    // The administrator's own page, as written; no script runs in it.
    res.headers.erase("Content-Security-Policy");
    // Erased first so that only this policy is sent. Unlike the default, it sets script-src and
    // frame-ancestors and allows no pictures from the web.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; form-action 'none';"
                   " base-uri 'none'; frame-ancestors 'none'");
    res.set_header("Cache-Control", "no-cache");
    res.status = 200;
    const QByteArray html = file.readAll();
    res.set_content(html.toStdString(), kHtml);
}

// Uses the bound port, so the result is right only after bind. An IPv6 host such as ::1 is put in
// brackets so the port that follows cannot be read as part of it.
QString QuizServer::quizAddress() const
{
    const QString host = m_config.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_config.host + QLatin1Char(']') : m_config.host;
    return QStringLiteral("http://%1:%2%3quiz.php").arg(host).arg(m_port).arg(m_config.basePath);
}

// Compares the whole path with basePath plus the file name, so basePath must carry its own leading
// and trailing slash. The query is not part of the compared path.
QuizServer::Route QuizServer::route(const std::string &path) const
{
    const QString p = text(path);
    if (p == m_config.basePath + QLatin1String("quiz.php"))
        return Route::Quiz;
    if (p == m_config.basePath + QLatin1String("captcha_img.php"))
        return Route::Captcha;
    return Route::None;
}

// Collects every X-Forwarded-For header line in order and lets RequestHeaders pick the client
// address, given the trusted proxies.
QString QuizServer::clientAddress(const httplib::Request &req) const
{
    QStringList forwardedFor;
    for (size_t i = 0; i < req.get_header_value_count("X-Forwarded-For"); ++i)
        forwardedFor << text(req.get_header_value("X-Forwarded-For", i));
    return RequestHeaders::clientAddress(text(req.remote_addr), forwardedFor, m_config.trustedProxies);
}

// Believes X-Forwarded-Proto only on a connection from a trusted proxy. The value is trimmed and
// compared without case, so " HTTPS" counts.
bool QuizServer::viaHttps(const httplib::Request &req) const
{
    return m_config.trustedProxies.contains(text(req.remote_addr)) &&
           QString::fromStdString(req.get_header_value("X-Forwarded-Proto")).trimmed().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Describes the captcha setting in words for the link-test page.
QString QuizServer::captchaState() const
{
    switch (m_config.captchaRequired) {
    case ServerConfig::CaptchaRequired::Always:
        return QStringLiteral("eingerichtet: jedes Formular braucht einen Sicherheitscode (required=always)");
    case ServerConfig::CaptchaRequired::Never:
        return QStringLiteral("aus: kein Sicherheitscode wird geprüft (required=never)");
    case ServerConfig::CaptchaRequired::Auto:
        break;
    }
    return QStringLiteral("eingerichtet: jedes Formular, zu dem dieser Server ein Captcha-Bild ausgegeben hat, braucht einen "
                          "Sicherheitscode (required=auto)");
}

// Tells whether this post needs a captcha, or returns nullopt when the store cannot say. Published
// forms and server-keyed posts with a captcha always need one. Otherwise Always and Never decide,
// and Auto asks the post itself, then the memo of forms that were served a picture, then the
// store. Only a positive answer from the store is remembered.
std::optional<bool> QuizServer::captchaRequired(const Submission &s)
{
    // Required for every published quiz that has a captcha, whatever the
    // setting; its posts carry the server's settingsc.
    if (isPublishedForm(s.formId) || (s.serverKey && s.captcha))
        return true;
    switch (m_config.captchaRequired) {
    case ServerConfig::CaptchaRequired::Always:
        return true;
    case ServerConfig::CaptchaRequired::Never:
        return false;
    case ServerConfig::CaptchaRequired::Auto:
        break;
    }
    // The page's own wish counts only one way: a form may ask for a code,
    // but a form that says it needs none is not believed once its id was
    // served a picture.
    if (s.captcha || isPublishedForm(s.formId))
        return true;
    {
        std::lock_guard lock(m_captchaFormsMutex);
        if (m_captchaForms.contains(s.formId))
            return true;
    }
    // Another server process on the same database may have served it.
    const std::optional<bool> served = m_store.captchaServed(s.formId);
    if (served && *served) {
        std::lock_guard lock(m_captchaFormsMutex);
        m_captchaForms.insert(s.formId);
    }
    return served;
}

// Records in the store, then in the memo, that formId was served a picture. The memo is checked
// first, so a form that is already known costs no database call. The lock is not held during the
// store call.
bool QuizServer::markCaptchaForm(const QString &formId, QString *error, Store::Fault *fault)
{
    {
        std::lock_guard lock(m_captchaFormsMutex);
        if (m_captchaForms.contains(formId))
            return true;
    }
    if (!m_store.markCaptchaForm(formId, m_clock(), error, fault))
        return false;
    std::lock_guard lock(m_captchaFormsMutex);
    // Only a memo of the database; pictures for many made-up ids must not
    // make it grow without end.
    if (m_captchaForms.size() >= 100000)
        m_captchaForms.clear();
    m_captchaForms.insert(formId);
    return true;
}

// A redirect after a wrong captcha may only go to an http or https address whose host is listed in
// errorPageHosts, or equals the host of Origin (or of Referer when Origin is missing or "null").
// Hosts are compared lowercased and in encoded form; scheme and port are not compared.
bool QuizServer::mayRedirectTo(const httplib::Request &req, const QString &address) const
{
    if (!isWebAddress(address))
        return false;
    const QString host = QUrl(address).host(QUrl::FullyEncoded).toLower();
    if (m_config.errorPageHosts.contains(host))
        return true;
    QString poster = text(req.get_header_value("Origin")).trimmed();
    if (poster.isEmpty() || poster == QLatin1String("null"))
        poster = text(req.get_header_value("Referer")).trimmed();
    return isWebAddress(poster) && QUrl(poster).host(QUrl::FullyEncoded).toLower() == host;
}

// Unknown paths get 404 before any 405, and the Allow header names POST only for quiz.php.
void QuizServer::handleOtherMethod(const httplib::Request &req, httplib::Response &res)
{
    const Route r = route(req.path);
    if (r == Route::None) {
        sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es nichts."));
        return;
    }
    res.set_header("Allow", r == Route::Quiz ? "GET, HEAD, POST" : "GET, HEAD");
    sendError(res, 405, QStringLiteral("Methode nicht erlaubt"), QStringLiteral("Diese Adresse nimmt keine %1-Anfragen an.").arg(text(req.method)));
}

void QuizServer::handleError(const httplib::Request &req, httplib::Response &res)
{
    // The library calls this for every status from 400 on; pages made here
    // stay as they are.
    if (!res.body.empty())
        return;
    // The library refuses a target with a second "?", which the link test
    // makes of an address that holds a query: answer it all the same.
    const size_t q = req.target.find('?');
    // Example: a GET of the base path plus "quiz.php?x=1?action=checkurl" that the library
    // answered with 400 goes to quizPage with its raw target.
    if (res.status == 400 && req.method == "GET" && q != std::string::npos && route(req.target.substr(0, q)) == Route::Quiz) {
        quizPage(req.target, res);
        return;
    }
    // Errors that the library answers by itself (an oversize body, a route
    // that does not exist, a malformed request) get a German page too.
    if (res.status == 413)
        sendError(res, 413, QStringLiteral("Zu große Anfrage"),
                  QStringLiteral("Das gesendete Formular ist größer als die erlaubten %1 KB.").arg(m_config.maxBodyKb));
    else if (res.status == 404)
        sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es nichts."));
    else
        sendError(res, res.status, QStringLiteral("Fehler"), QStringLiteral("Die Anfrage konnte nicht bearbeitet werden."));
}

// HEAD arrives here too. The privacy notice is looked for only when the path matched no route.
void QuizServer::handleGet(const httplib::Request &req, httplib::Response &res)
{
    switch (route(req.path)) {
    case Route::None:
        if (text(req.path) == m_config.basePath + QLatin1String("datenschutz")) {
            privacyNotice(res);
            return;
        }
        sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es nichts."));
        return;
    case Route::Captcha:
        captchaImage(req, res);
        return;
    case Route::Quiz:
        quizPage(req.target, res);
        return;
    }
}

// The target is percent-decoded, then everything after the first ? is split at ?, & and ;, so
// action=checkurl is found wherever it stands. Example: "quiz.php?id=5?action=checkurl" splits
// into "id=5" and "action=checkurl" and gets the link-test page. Any other GET gets the info page
// with the quiz address.
void QuizServer::quizPage(const std::string &rawTarget, httplib::Response &res)
{
    // The link test appends "?action=checkurl" to whatever the address
    // holds, so it may follow another query or be followed by one.
    const QString target = QUrl::fromPercentEncoding(QByteArray::fromStdString(rawTarget));
    const int q = target.indexOf(QLatin1Char('?'));
    bool check = false;
    if (q >= 0)
        for (const QString &part : target.mid(q + 1).split(QRegularExpression(QStringLiteral("[?&;]"))))
            if (part.trimmed() == QLatin1String("action=checkurl"))
                check = true;
    if (check)
        sendPage(res, 200, Pages::checkUrl(version(), captchaState(), m_mailState));
    else
        sendPage(res, 200, Pages::info(quizAddress()));
}

// Rate-limited like form posts. It makes a new code for the form id, stores it with the token and
// the current hour's address key, and sends it as a PNG.
void QuizServer::captchaImage(const httplib::Request &req, httplib::Response &res)
{
    const QString address = clientAddress(req);
    if (!m_limiter->allow(address, QDateTime::currentMSecsSinceEpoch())) {
        res.set_header("Retry-After", "60");
        sendError(res, 429, QStringLiteral("Zu viele Anfragen"), QStringLiteral("Bitte warten Sie eine Minute und versuchen Sie es dann noch einmal."));
        return;
    }
    const QString id = text(req.get_param_value("id")).trimmed();
    // One to nine ASCII digits, so toInt cannot overflow (the most is 999999999). QChar::isDigit
    // alone would also accept digits of other scripts.
    bool ok = !id.isEmpty() && id.size() <= 9;
    for (QChar c : id)
        ok = ok && c.isDigit() && c.unicode() < 0x80;
    if (!ok) {
        sendError(res, 400, QStringLiteral("Fehlerhafte Anfrage"), QStringLiteral("Das Captcha-Bild braucht die Formular-ID (?id=Zahl)."));
        return;
    }
    // A well-formed token from an earlier picture is reused, so a browser keeps one token across
    // pictures; anything else gets a new token.
    QString token = cookie(req, kCookie);
    if (!isToken(token))
        token = newToken();
    const QString code = Captcha::newCode();
    // Normalised through toInt, so "007" and "7" name the same form.
    const QString formId = QString::number(id.toInt());
    QString error;
    Store::Fault fault = Store::Fault::None;
    // The form is marked before the code is issued. Either failure ends here, with 503 when the
    // store reports Unavailable and 500 otherwise.
    if (!markCaptchaForm(formId, &error, &fault)
        || !m_store.issueCaptcha(formId, token, addressKeys(address).at(0), code, m_clock(), &error, &fault)) {
        qWarning("pruvex-server: Captcha nicht gespeichert: %s", qPrintable(error));
        if (fault == Store::Fault::Unavailable)
            sendUnavailable(res, QStringLiteral("Das Captcha kann gerade nicht erzeugt werden."));
        else
            sendError(res, 500, QStringLiteral("Interner Fehler"), QStringLiteral("Das Captcha konnte nicht erzeugt werden."));
        return;
    }
    // A page on another site loads the picture cross-site: only a Secure
    // SameSite=None cookie travels then, which needs https.
    const QString attributes = viaHttps(req) ? QStringLiteral("; SameSite=None; Secure") : QStringLiteral("; SameSite=Lax");
    // Max-Age equals captchaLifetimeSeconds, the lifetime that useCaptcha checks against. Path
    // limits the cookie to basePath, where quiz.php lives.
    res.set_header("Set-Cookie", utf8(QStringLiteral("%1=%2; Path=%3; Max-Age=%4; HttpOnly%5")
                                          .arg(QLatin1String(kCookie), token, m_config.basePath)
                                          .arg(m_config.captchaLifetimeSeconds)
                                          .arg(attributes)));
    // no-store makes every load of the picture fetch a new code rather than show a cached one.
    res.set_header("Cache-Control", "no-store");
    const QByteArray png = Captcha::png(code);
    res.set_content(png.constData(), size_t(png.size()), "image/png");
}

// Each check below sends its answer and returns as soon as it fails, so a submission is saved only
// when every earlier step has passed.
void QuizServer::handlePost(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    if (route(req.path) != Route::Quiz) {
        if (route(req.path) == Route::Captcha) {
            res.set_header("Allow", "GET, HEAD");
            sendError(res, 405, QStringLiteral("Methode nicht erlaubt"), QStringLiteral("Das Captcha-Bild wird mit GET abgerufen."));
        } else {
            sendError(res, 404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Unter dieser Adresse gibt es nichts."));
        }
        // The body was not read, so the connection is closed rather than reused with the body
        // still pending on it.
        res.set_header("Connection", "close");
        return;
    }
    const QString address = clientAddress(req);
    // Limited before the body is read, so a refused post costs no reading.
    if (!m_limiter->allow(address, QDateTime::currentMSecsSinceEpoch())) {
        res.set_header("Retry-After", "60");
        res.set_header("Connection", "close");
        sendError(res, 429, QStringLiteral("Zu viele Anfragen"),
                  QStringLiteral("Von Ihrer Adresse kamen in der letzten Minute zu viele Formulare. Bitte warten Sie eine Minute und "
                                 "senden Sie dann noch einmal (mit der Zurück-Taste kommen Sie zum ausgefüllten Quiz)."));
        return;
    }
    // The limit for forms alone, which is at most the listener's limit set in the constructor.
    const size_t maxBody = size_t(m_config.maxBodyKb) * 1024;
    auto tooLarge = [&] {
        res.set_header("Connection", "close");
        sendError(res, 413, QStringLiteral("Zu große Anfrage"),
                  QStringLiteral("Das gesendete Formular ist größer als die erlaubten %1 KB.").arg(m_config.maxBodyKb));
    };
    // A declared length over the limit is refused before reading. The reader callback below still
    // counts bytes, since the header may be missing or wrong.
    if (req.has_header("Content-Length") && req.get_header_value<uint64_t>("Content-Length") > maxBody) {
        tooLarge();
        return;
    }
    const std::string type = req.get_header_value("Content-Type");
    // rfind at position 0 tests for a prefix, so a type followed by "; charset=..." passes and
    // multipart is refused.
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
        res.set_header("Connection", "close");
        sendError(res, 400, QStringLiteral("Kein Quiz-Formular"),
                  QStringLiteral("Diese Adresse wertet Quiz-Seiten aus, die mit Pruvex erstellt wurden; die Anfrage ist kein solches Formular."));
        return;
    }
    std::string body;
    bool over = false;
    const bool read = reader([&](const char *data, size_t length) {
        if (body.size() + length > maxBody) {
            over = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // over is set by the callback; a 413 may also come from the listener's own limit.
    if (over || res.status == 413) {
        tooLarge();
        return;
    }
    if (!read) {
        res.set_header("Connection", "close");
        sendError(res, 400, QStringLiteral("Fehlerhafte Anfrage"), QStringLiteral("Das Formular kam nicht vollständig an."));
        return;
    }

    FormBody form;
    // Only TooManyFields is refused here; the reader below judges the fields themselves.
    if (form.parse(body, m_config.maxFields) == FormBody::Status::TooManyFields) {
        sendError(res, 413, QStringLiteral("Zu große Anfrage"),
                  QStringLiteral("Das Formular hat mehr als %1 Felder; dieser Server nimmt höchstens %1 an.").arg(m_config.maxFields));
        return;
    }
    Publication pub;
    // A false return ends handling with the response that preparePublishedPost has set.
    if (!preparePublishedPost(req, form, &pub, res))
        return;
    SubmissionReader::Result read_ = SubmissionReader::read(form, m_config.maxQuestions);
    switch (read_.outcome) {
    case SubmissionReader::Outcome::Ok:
        break;
    case SubmissionReader::Outcome::TooManyQuestions:
        sendError(res, 413, QStringLiteral("Zu große Anfrage"), read_.message);
        return;
    case SubmissionReader::Outcome::NotPruvex:
        sendError(res, 400, QStringLiteral("Kein Quiz-Formular"), read_.message);
        return;
    case SubmissionReader::Outcome::Inconsistent:
        sendError(res, 400, QStringLiteral("Fehlerhaftes Quiz-Formular"),
                  read_.message + QStringLiteral("\nDie Antworten wurden nicht gespeichert. Bitte melden Sie das der Person, die das Quiz "
                                                 "veröffentlicht hat."));
        return;
    }
    Submission &s = read_.submission;
    // For a published quiz, the values checked on the server replace those the form sent. This
    // happens before the captcha decision, which then sees serverKey set.
    if (pub.published) {
        s.serverKey = true;
        s.quizId = pub.quizId;
        s.quizVersion = pub.version;
        s.accessCode = pub.accessCode;
        s.accessCodeHash = pub.accessCodeHash;
        s.late = pub.late;
    }

    const std::optional<bool> needsCode = captchaRequired(s);
    // nullopt means the store could not say whether a code is needed, so the post is refused with
    // a 503.
    if (!needsCode) {
        sendUnavailable(res, QStringLiteral("Ihre Antworten konnten gerade nicht geprüft werden. Bitte gehen Sie zurück und "
                                            "senden Sie in einigen Minuten noch einmal."));
        return;
    }
    if (*needsCode) {
        // Both hourly address keys are passed, so a picture loaded just before the hour changed
        // still matches.
        const Store::CaptchaCheck check =
            m_store.useCaptcha(s.formId, cookie(req, kCookie), addressKeys(address), s.captchaInput, m_clock(), m_config.captchaLifetimeSeconds);
        if (check == Store::CaptchaCheck::Unavailable) {
            sendUnavailable(res, QStringLiteral("Der Sicherheitscode kann gerade nicht geprüft werden; Ihre Antworten wurden nicht "
                                                "gespeichert. Bitte gehen Sie zurück und senden Sie in einigen Minuten noch einmal."));
            return;
        }
        if (check != Store::CaptchaCheck::Right) {
            // The form's own error page is used only where mayRedirectTo allows it; a 303 makes
            // the browser follow it with a GET.
            if (mayRedirectTo(req, s.captchaErrorPage)) {
                res.status = 303;
                res.set_header("Location", QUrl(s.captchaErrorPage).toString(QUrl::FullyEncoded).toStdString());
                res.set_header("Cache-Control", "no-cache");
                return;
            }
            QString why;
            switch (check) {
            case Store::CaptchaCheck::Missing:
                why = QStringLiteral("Es wurde kein Sicherheitscode eingegeben, oder zu diesem Formular wurde kein Code ausgegeben.");
                break;
            case Store::CaptchaCheck::Expired:
                why = QStringLiteral("Der Sicherheitscode ist abgelaufen (er gilt %1 Minuten).").arg(m_config.captchaLifetimeSeconds / 60);
                break;
            case Store::CaptchaCheck::Used:
                why = QStringLiteral("Dieser Sicherheitscode wurde schon verwendet; jeder Code gilt nur für einen Versuch.");
                break;
            default:
                why = QStringLiteral("Der eingegebene Sicherheitscode ist falsch.");
                break;
            }
            // The Referer becomes the back link only when it is an http or https address.
            const QString referer = text(req.get_header_value("Referer"));
            sendPage(res, 403,
                     Pages::error(QStringLiteral("Sicherheitscode nicht angenommen"),
                                  why + QStringLiteral("\nIhre Antworten wurden nicht gespeichert. Gehen Sie zurück zum Quiz, laden Sie "
                                                       "die Seite neu, damit ein neuer Code erscheint, und senden Sie noch einmal."),
                                  isWebAddress(referer) ? referer : QString()));
            return;
        }
    }

    QString error;
    qint64 id = 0;
    // Stored in UTC in ISO 8601 form, taken from the same clock as the rest of the server.
    const QString time = QDateTime::fromSecsSinceEpoch(m_clock(), Qt::UTC).toString(Qt::ISODate);
    Store::Fault fault = Store::Fault::None;
    // Back only once the submission is committed to disk: no result page
    // for a submission that could still be lost.
    if (!m_store.saveSubmission(s, time, &id, &error, &fault)) {
        // An access code that was already used is the participant's matter rather than a server
        // fault, so it is not logged.
        if (fault != Store::Fault::CodeUsed)
            qWarning("pruvex-server: Formular %s nicht gespeichert: %s", qPrintable(s.formId), qPrintable(error));
        if (fault == Store::Fault::CodeUsed)
            sendError(res, 403, QStringLiteral("Zugangscode schon verwendet"),
                      QStringLiteral("Mit diesem Zugangscode wurden schon Antworten abgegeben; jeder Code gilt für eine Abgabe. "
                                     "Ihre Antworten wurden nicht gespeichert."));
        else if (fault == Store::Fault::Unavailable)
            sendUnavailable(res, QStringLiteral("Ihre Antworten konnten gerade nicht gespeichert werden. Bitte gehen Sie zurück und "
                                                "senden Sie in einigen Minuten noch einmal."));
        else
            sendError(res, 500, QStringLiteral("Interner Fehler"),
                      QStringLiteral("Ihre Antworten konnten nicht gespeichert werden. Bitte melden Sie das der Person, die das "
                                     "Quiz veröffentlicht hat."));
        return;
    }
    // Called only after the save succeeded, with the id that the save returned.
    if (m_stored)
        m_stored(id, s);
    // The page is the answer to the post itself, without a redirect, and may
    // stay in the browser's history, so back and forward need no new send.
    // The notice sits beside quiz.php, at "<base>datenschutz".
    const QString notice = m_config.noticeFile.isEmpty() ? QString() : QStringLiteral("datenschutz");
    sendPage(res, 200, s.showResult ? Pages::result(s, notice) : Pages::thanks(s, notice), "private, max-age=3600");
}
