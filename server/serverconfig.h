#pragma once

#include "mailsettings.h"
#include "store.h"

#include <QString>
#include <QStringList>

// The server's whole configuration: the INI file given by --config, read
// once (QSettings), then the command-line options on top. Every value has a
// safe default, so the server runs without any file on 127.0.0.1:8080.
struct ServerConfig
{
    // [server]
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
    QString basePath = QStringLiteral("/quiz/v13/");
    QString dataDir;                 // empty: the per-user data folder
    QStringList trustedProxies;      // peers whose X-Forwarded-For is believed
    int readTimeoutSeconds = 10;     // an idle connection closes after it
    int writeTimeoutSeconds = 10;
    int requestTimeoutSeconds = 30;  // a request's head and body arrive within it
    int threads = 8;
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 128;
    // Posts of pages that this server did not publish (exported pages,
    // scored with the key the form sends) are taken; false refuses them.
    bool acceptUnpublished = true;
    // The public address of the base path ("https://host/quiz/v13/") for
    // the addresses of published quizzes; empty: from the request's Host.
    QString publicUrl;

    // [database]
    QString databaseDriver = QStringLiteral("sqlite");
    QString databaseName;            // sqlite: file name in dataFolder(); postgresql: default "pruvex"
    // postgresql only: the connection. The password is read from the file
    // named by password_file, never written into the configuration.
    QString databaseHost = QStringLiteral("127.0.0.1");
    int databasePort = 5432;
    QString databaseUser;
    QString databasePassword;
    // sqlite only: "full" (the default) syncs every commit before the result
    // page goes out; "normal" may lose acknowledged results in a power cut
    // and exists to measure what durability costs.
    bool sqliteDurable = true;

    // [limits]
    int maxBodyKb = 256;
    int maxQuestions = 500;
    int maxFields = 10000;
    int postsPerMinute = 120;        // 0: no limit
    int maxQuizKb = 4096;            // a project file sent for publishing

    // [captcha]
    int captchaLifetimeSeconds = 20 * 60;
    // Which posts must carry a right code: Auto, every form whose id was
    // once served a picture by this server (or whose page asks for one);
    // Always, every post; Never, none, whatever the page says.
    enum class CaptchaRequired { Auto, Always, Never };
    CaptchaRequired captchaRequired = CaptchaRequired::Auto;
    // Hosts whose pages may be the quiz's captcha error page besides the
    // host of the page that posted; lower case.
    QStringList errorPageHosts;

    // [privacy]
    int defaultRetentionDays = 365;  // submissions are deleted after it, unless their quiz has its own
    QString noticeFile;              // the privacy notice (HTML), absolute; empty: none

    // [mail]
    MailSettings mail;

    // The page template of published quizzes; empty: template.htm beside
    // the program.
    QString templatePath;

    // The folder of the config file; relative paths in it are taken from there.
    QString configDir;

    // Reads every section of the file; a missing file, a value that is no
    // number or out of range, an unknown choice or an unreadable password
    // file gives a German message naming the key in *error.
    static bool read(const QString &path, ServerConfig *config, QString *error);
    // Applies "HOST:PORT" (an IPv6 host in brackets); false when malformed.
    bool setListen(const QString &hostPort);
    // A host name as compared with the host of an address: lower case,
    // international names in their ASCII form; empty when it is none
    // (a path, a port or a user is no host).
    static QString normaliseHost(const QString &host);
    // The base path with one slash before and after.
    static QString normaliseBasePath(const QString &path);

    // The data folder, made absolute; the database file lives there.
    QString dataFolder() const;
    // The Qt driver name for databaseDriver ("QSQLITE", "QPSQL").
    QString qtDriver() const;
    // How Store connects: the SQLite file in the data folder, or the
    // PostgreSQL database with its connection.
    Store::Options storeOptions() const;
};
