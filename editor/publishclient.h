#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

class QNetworkAccessManager;
#include <QNetworkReply>

// The editor's side of the quiz server's publishing API (docs/server.md):
// login, the list of the user's quizzes, publishing a project. Every call
// is asynchronous and reports through finished(); one call runs at a time
// and abort() stops it. Failures come as German messages that say what to
// do. The tokens of this run, and the answers to the warning about plain
// http, are kept here in memory only, never on disk.
class PublishClient : public QObject
{
    Q_OBJECT

public:
    enum class Call { Login, List, Publish, Logout };
    enum class Failure { None, Cancelled, Timeout, Unreachable, Tls, LoginRefused, LockedOut, SessionEnded, Refused, NotAServer };

    struct Reply {
        Call call = Call::Login;
        Failure failure = Failure::None;
        int status = 0;          // the HTTP status, 0 when no answer came
        QJsonObject json;        // the server's answer
        QString message;         // what went wrong and what to do, in German
        bool ok() const { return failure == Failure::None; }
    };

    explicit PublishClient(QObject *parent = nullptr);
    ~PublishClient() override;

    // The base address ("https://quiz.example.org/quiz/v13/") of a typed
    // server address or quiz script address (".../quiz.php"); a text
    // without scheme gets "http://". Empty when it names no web address.
    static QString baseAddress(const QString &typed);
    // Whether a call to base would carry a password unencrypted over the
    // network: plain http to a host that is not loopback.
    static bool isPlainRemote(const QString &base);

    void login(const QString &base, const QString &user, const QString &password);
    void listQuizzes(const QString &base, const QString &token);
    // rules: the query parameters replace, codes, open, close, minutes.
    void publish(const QString &base, const QString &token, const QByteArray &project, const QUrlQuery &rules);
    void logout(const QString &base, const QString &token);
    void abort();
    bool isRunning() const { return m_reply != nullptr; }
    // How long a call may take before it is given up (tests shorten it).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // The login of this run for a server: its token and user, or empty.
    static QString token(const QString &base);
    static QString user(const QString &base);
    static void rememberLogin(const QString &base, const QString &user, const QString &token);
    static void forgetLogin(const QString &base);
    // The answer to the plain-http warning for a server in this run:
    // 1 go on, 0 stopped, -1 not asked yet.
    static int plainHttpAnswer(const QString &base);
    static void setPlainHttpAnswer(const QString &base, bool goOn);
    // Forgets every login and answer (tests).
    static void forgetAll();

signals:
    void finished(const PublishClient::Reply &reply);

private:
    void send(Call call, const QString &base, const QString &path, const QByteArray &verb, const QByteArray &body,
              const QByteArray &contentType, const QString &token);
    void onFinished();
    Reply interpret(QNetworkReply *reply) const;

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    Call m_call = Call::Login;
    QString m_base;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    QStringList m_sslErrors;
    int m_timeoutMs = 60000;
};
