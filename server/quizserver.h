#pragma once

#include "serverconfig.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>

#include "adminarea.h"
#include "store.h"

class HttpListener;
class FormBody;
struct Submission;

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

// The HTTP side of pruvex-server: the routes under the base path, the
// limits, the captcha flow and the pages. Requests run on the listener's
// few threads; the store is safe to use from all of them.
class QuizServer
{
public:
    QuizServer(const ServerConfig &config, Store &store);
    ~QuizServer();

    // Binds to the configured host and port (0: a free port). Returns the
    // port, or -1 with a German message in *error.
    int bind(QString *error);
    // Serves until stop(), which may also come before or during this call;
    // requests under way are finished first. False with a German message
    // in *error when serving could not begin.
    bool run(QString *error = nullptr);
    void stop();
    // The address of quiz.php on the bound port.
    QString quizAddress() const;

    // The clock in seconds since 1970, for captcha lifetimes; tests move it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The hourly work of the server, also run once as serving begins: the
    // submissions past their retention period go, and so do the hashed
    // client addresses older than addressSeconds. By the server's clock;
    // the thread looks at it every interval (tests shorten it).
    bool runRetention(QList<Store::Expired> *done = nullptr, QString *error = nullptr);
    void forgetAddresses();
    void setMaintenanceInterval(int milliseconds) { m_maintenanceIntervalMs = milliseconds; }
    static constexpr qint64 addressSeconds = 55 * 60;
    // The mail step's state for the link-test page.
    void setMailState(const QString &text) { m_mailState = text; }
    // Called after a submission is stored, before the page is sent.
    void setStoredHandler(std::function<void(qint64 id, const Submission &)> handler) { m_stored = std::move(handler); }

    static QString version();

    // The name of the signed hidden field of a published quiz's page.
    static const char *signedFieldName() { return "pruvex_signed"; }
    // How long a login lasts, and the lock after failed logins.
    static constexpr qint64 sessionSeconds = 12 * 3600;
    static constexpr int maxLoginFailures = 10;
    static constexpr qint64 loginWindowSeconds = 15 * 60;
    // The time a post may come after the time limit and still count as in time.
    static constexpr qint64 graceSeconds = 2 * 60;

private:
    struct ServedVersion;
    // What a post to a published quiz adds to its submission.
    struct Publication
    {
        bool published = false;
        QString quizId;
        int version = 0;
        QString accessCode;
        QString accessCodeHash;
        bool late = false;
    };
    // The publishing routes (api/..., q/<id>); false when the path is none of them.
    bool handlePublishing(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    // Name and password against the accounts, with the lockout after
    // failed logins (for the API and the results area alike).
    AdminArea::LoginCheck checkLogin(const QString &name, const QString &password, const QString &address, Store::User *user,
                                     qint64 *lockedUntil);
    void login(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void logout(const httplib::Request &req, httplib::Response &res);
    void publishQuiz(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader, const Store::User &user);
    void listQuizzes(const httplib::Request &req, httplib::Response &res, const Store::User &user);
    void quizEntry(const httplib::Request &req, httplib::Response &res, const Store::User &user, const QString &id);
    void servePage(const httplib::Request &req, httplib::Response &res, const QString &id);
    // The session of the request's bearer token; otherwise false, with 401 sent.
    bool authorise(const httplib::Request &req, httplib::Response &res, Store::User *user);
    // Checks a post against what was published (signature, window, code,
    // time limit) and puts the server's key in place of the form's.
    // False when the post is refused; the answer is sent then.
    bool preparePublishedPost(const httplib::Request &req, FormBody &form, Publication *pub, httplib::Response &res);
    // The page and the key of a stored version, made once and kept.
    std::shared_ptr<const ServedVersion> servedVersion(const Store::Published &quiz, int version, QString *error);
    QString signTicket(const QString &quizId, int version, qint64 loadTime, const QString &code) const;
    QString codeHash(const QString &quizId, const QString &code) const;
    QString publicBase(const httplib::Request &req) const;
    // Whether the quiz is open at now; otherwise a German reason.
    bool isOpen(const Store::Published &quiz, qint64 now, QString *why) const;

    void handleGet(const httplib::Request &req, httplib::Response &res);
    void handlePost(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void handleOtherMethod(const httplib::Request &req, httplib::Response &res);
    void handleError(const httplib::Request &req, httplib::Response &res);
    // quiz.php without a form: the link-test page or what the address is for.
    void quizPage(const std::string &target, httplib::Response &res);
    void captchaImage(const httplib::Request &req, httplib::Response &res);
    // The participant's address: the peer, or behind a trusted proxy the
    // last address of X-Forwarded-For that is not a trusted proxy itself.
    QString clientAddress(const httplib::Request &req) const;
    bool viaHttps(const httplib::Request &req) const;
    // The client address as the database may keep it: its HMAC-SHA256
    // under a salt made from the server secret and the hour of the
    // server's clock; the current hour's first, then the one before, whose
    // rows are still young enough to count.
    QStringList addressKeys(const QString &address) const;
    // Whether the post must carry a right captcha code, by [captcha]
    // required; empty when the database cannot say.
    std::optional<bool> captchaRequired(const Submission &s);
    // Forms of a quiz published here with a captcha always need a code.
    bool isPublishedForm(const QString &formId) const;
    // Notes that formId was served a picture (in the database, which every
    // server process on it reads, and in memory).
    bool markCaptchaForm(const QString &formId, QString *error, Store::Fault *fault);
    // The quiz's captcha error page is only followed to the host of the
    // page that posted (Origin, else Referer) or to a listed host.
    bool mayRedirectTo(const httplib::Request &req, const QString &address) const;
    QString captchaState() const;
    enum class Route { None, Quiz, Captcha };
    Route route(const std::string &path) const;

    void maintain();
    // The privacy notice at "<base>datenschutz", when one is set up.
    void privacyNotice(httplib::Response &res);

    ServerConfig m_config;
    Store &m_store;
    std::unique_ptr<HttpListener> m_server;
    std::unique_ptr<class RateLimiter> m_limiter;
    std::function<qint64()> m_clock;
    std::function<void(qint64, const Submission &)> m_stored;
    QString m_mailState;
    // Form ids known to need a code; once served a picture, always so.
    std::mutex m_captchaFormsMutex;
    QSet<QString> m_captchaForms;
    int m_port = -1;
    QByteArray m_secret;
    std::unique_ptr<AdminArea> m_admin; // made at bind(), once the secret is known
    mutable std::mutex m_versionsMutex;
    QHash<QString, std::shared_ptr<const ServedVersion>> m_versions; // "id/version"
    QSet<QString> m_publishedCaptchaForms;
    // The thread of the hourly work, from run() until stop().
    std::thread m_maintenance;
    std::mutex m_maintenanceMutex;
    std::condition_variable m_maintenanceWake;
    bool m_stopping = false;
    std::atomic<int> m_maintenanceIntervalMs{60 * 1000};
    std::atomic<qint64> m_lastRetention{0};
};
