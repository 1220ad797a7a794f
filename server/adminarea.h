#pragma once

#include "store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class FormBody;

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

// One request to the results area, as its pages see it.
struct AdminRequest
{
    const httplib::Request &http;
    httplib::Response &res;
    Store::User user;      // the signed-in teacher
    QString base;          // the area's path, "<base>admin/"
    QString csrf;          // the session's form token
    QStringList captures;  // the route pattern's groups
    QHash<QString, QString> query; // the query's fields, decoded
    const FormBody *form = nullptr; // the posted fields (POST only)
    qint64 now = 0;
    bool https = false;

    // The path of a page of the area: url("quiz/abc") is "<base>admin/quiz/abc".
    QString url(const QString &rest = QString()) const { return base + rest; }
    QString queryValue(const QString &name) const { return query.value(name); }
    // The posted field; empty when not sent.
    QString field(const QString &name) const;
};

// The teachers' results area under "<base>admin/": the sign-in with its
// session cookie, the CSRF check of every form, and the routes of the
// pages, which the page files add (adminquizzes.cpp, adminstatistics.cpp,
// adminprivacy.cpp). Every page is plain HTML with forms and links, no
// script. Every route but the sign-in needs a session; a quiz the teacher
// may not see is answered 404, as one that does not exist.
class AdminArea
{
public:
    enum class LoginCheck { Right, Wrong, Locked, Unavailable };
    // What the area takes from the server it runs in.
    struct Services
    {
        QString basePath;  // the server's, e.g. "/quiz/v13/"
        QByteArray secret; // the server secret (CSRF tokens)
        int defaultRetentionDays = 365; // submissions of quizzes without their own period
        std::function<qint64()> clock;
        std::function<QString(const httplib::Request &)> clientAddress;
        std::function<bool(const httplib::Request &)> viaHttps;
        // Name and password against the accounts and the lockout of failed logins.
        std::function<LoginCheck(const QString &name, const QString &password, const QString &address, Store::User *user,
                                 qint64 *lockedUntil)>
            checkLogin;
    };
    using Handler = std::function<void(AdminRequest &)>;

    AdminArea(Services services, Store &store);
    ~AdminArea();

    // Answers the request when its path lies in the area; false otherwise.
    bool handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);

    // Routes below the area's path; pattern is a regular expression for
    // the rest of the path ("quiz/([A-Za-z0-9_-]+)"), whole. POST routes
    // are only reached with the session's CSRF token.
    void get(const QString &pattern, Handler handler);
    void post(const QString &pattern, Handler handler);

    Store &store() { return m_store; }
    const Services &services() const { return m_services; }

    // The published quiz id when the teacher may see it (their own, or any
    // for an admin); otherwise the 404 page is sent and false returned.
    bool quizFor(AdminRequest &r, const QString &id, Store::Published *quiz);
    // Pages and answers, with the area's headers (no caching, no script).
    void sendPage(AdminRequest &r, int status, const QString &title, const QString &body);
    void sendNotFound(AdminRequest &r);
    // The database failed: 503 with a German page; the details go to the log.
    void sendUnavailable(AdminRequest &r, const QString &error);
    // 303 to a page of the area (rest as for url()).
    void redirect(AdminRequest &r, const QString &rest);
    // A download: contentType, the file name (any characters) and its bytes.
    void sendDownload(AdminRequest &r, const char *contentType, const QString &fileName, const QByteArray &bytes);
    // A download sent from the file at path a piece at a time, so that a
    // large one is never in memory whole; keep (its temporary folder, say)
    // lives until the answer is sent.
    void sendFileDownload(AdminRequest &r, const char *contentType, const QString &fileName, const QString &path,
                          std::shared_ptr<void> keep);
    // Writes one line of the audit log: who did what to how many; never
    // the deleted content. False only when the database failed.
    bool audit(AdminRequest &r, const QString &action, const QString &detail, int count);

    static constexpr qint64 sessionSeconds = 8 * 3600;
    static const char *cookieName() { return "pruvex_admin"; }

private:
    struct Route
    {
        bool post;
        QRegularExpression pattern;
        Handler handler;
    };
    void signInPage(const httplib::Request &req, httplib::Response &res, int status, const QString &message, const QString &name);
    void signIn(const httplib::Request &req, httplib::Response &res, const FormBody &form);
    void signOut(AdminRequest &r);
    QString csrfFor(const QString &sessionHash) const;
    QString cookieHeader(const QString &value, qint64 maxAge, bool https) const;

    Services m_services;
    Store &m_store;
    QString m_base;
    QList<Route> m_routes;
};

// The HTML of the area's pages: one look, readable on a phone, printable.
namespace AdminHtml {

QString escape(const QString &text);
// The whole page: the navigation, title and body.
QString page(const AdminRequest &r, const QString &title, const QString &body);
// The hidden CSRF field for a form of the area.
QString csrfField(const AdminRequest &r);
// A confirmation form: the question, what will happen, a button that
// posts to action (a path of the area, see AdminRequest::url) with the
// hidden fields, and a link back.
QString confirmation(const AdminRequest &r, const QString &question, const QString &details, const QString &action,
                     const QString &button, const QList<QPair<QString, QString>> &fields, const QString &backLink);
// A time in the server's zone, "dd.MM.yyyy HH:mm".
QString time(qint64 seconds);

} // namespace AdminHtml

// The page files add their routes here.
void addQuizPages(AdminArea &area);       // Meine Quizze, Ergebnisse, Abgabe, Export
void addStatisticsPages(AdminArea &area); // Statistik, Neu bewerten
void addPrivacyPages(AdminArea &area);    // Datenschutz: Aufbewahrung, Löschen, Auskunft, Protokoll
