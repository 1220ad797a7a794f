/*
 * Reads the INI file into a ServerConfig in three steps, run by read in this order and stopped at
 * the first that fails: readServer for the server, captcha, limits, privacy and database choice;
 * readDatabaseConnection for PostgreSQL; readMail for mail, which reads every key before reporting
 * its first error. read sets configDir before any step, since relative paths in the file are
 * resolved against it. Most keys missing from the file keep the value the config already held,
 * while lists, the notice file, public_url and several choices are reset to their defaults. The
 * remaining methods normalise hosts and paths and derive the Store options.
 */
#include "serverconfig.h"

#include "mailmessage.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

// The value as written: QSettings splits an unquoted value at commas into a
// list, but every value is taken whole.
QString rawText(QSettings &ini, const char *key, const QString &fallback = QString())
{
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid())
        return fallback;
    // An unquoted "a,b" arrives as a list and is joined back into "a,b"; a value QSettings already
    // returns as one string is taken unchanged.
    return v.typeId() == QMetaType::QString ? v.toString() : v.toStringList().join(QLatin1Char(','));
}

QString readText(QSettings &ini, const char *key, const QString &fallback)
{
    return rawText(ini, key, fallback).trimmed();
}

bool readInt(QSettings &ini, const char *key, int min, int max, int *value, QString *error)
{
    // A missing key returns true and leaves *value as it was, so the struct's default or an
    // earlier value stands.
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid())
        return true;
    bool ok = false;
    // The value is trimmed before parsing, so " 42 " is accepted while "4.5" or "42x" fails.
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok || n < min || n > max) {
        *error = QStringLiteral("Konfiguration: %1 muss eine ganze Zahl von %2 bis %3 sein, nicht \"%4\".")
                     .arg(QLatin1String(key))
                     .arg(min)
                     .arg(max)
                     .arg(v.toString());
        return false;
    }
    *value = n;
    return true;
}

// The first line of a password file; a trailing line break is not part of
// the password. False with the file's error in *why.
bool readPassword(const QString &path, QString *password, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    *password = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return true;
}

// [privacy] notice_file: an HTML file of the administrator's, taken from
// the config file's folder when relative; it must be readable.
bool readNotice(QSettings &ini, ServerConfig *c, QString *error)
{
    const QString notice = readText(ini, "privacy/notice_file", QString()).trimmed();
    // Cleared first, so a file without the key leaves no earlier path behind.
    c->noticeFile.clear();
    if (notice.isEmpty())
        return true;
    const QString path = QDir(c->configDir).absoluteFilePath(notice);
    QFile file(path);
    // isFile rejects folders and missing paths, and open checks that the file can be read; the
    // file closes when it goes out of scope.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Konfiguration: privacy/notice_file: %1 ist keine lesbare Datei.").arg(path);
        return false;
    }
    c->noticeFile = path;
    return true;
}

// [server], the driver and name of [database], [limits], [captcha] and [privacy].
bool readServer(QSettings &ini, ServerConfig *c, QString *error)
{
    const QString listen = readText(ini, "server/listen", QString());
    // The key is applied only when it is set; setListen changes host and port only after all its
    // checks pass.
    if (!listen.isEmpty() && !c->setListen(listen)) {
        *error = QStringLiteral("Konfiguration: server/listen muss HOST:PORT sein, nicht \"%1\".").arg(listen);
        return false;
    }
    // The current basePath serves as the fallback, so a missing key still normalises it to one
    // slash on each side.
    c->basePath = ServerConfig::normaliseBasePath(readText(ini, "server/base", c->basePath));
    const QString data = readText(ini, "server/data", QString());
    if (!data.isEmpty())
        c->dataDir = QDir(c->configDir).absoluteFilePath(data);
    const QString proxies = readText(ini, "server/trusted_proxies", QString());
    c->trustedProxies.clear();
    // Empty and blank entries are dropped, so "a, ,b" gives a and b; clientAddress compares each
    // entry literally with the peer address.
    for (const QString &p : proxies.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            c->trustedProxies << p.trimmed();
    // Case-insensitive through toLower; anything but true or false, such as "yes" or "1", is
    // refused.
    const QString accept = readText(ini, "server/accept_unpublished", QStringLiteral("true")).toLower();
    if (accept != QLatin1String("true") && accept != QLatin1String("false")) {
        *error = QStringLiteral("Konfiguration: server/accept_unpublished muss true oder false sein, nicht \"%1\".").arg(accept);
        return false;
    }
    c->acceptUnpublished = accept == QLatin1String("true");
    c->publicUrl = readText(ini, "server/public_url", QString()).trimmed();
    if (!c->publicUrl.isEmpty()) {
        const QUrl url(c->publicUrl, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty()) {
            *error = QStringLiteral("Konfiguration: server/public_url muss eine http- oder https-Adresse sein, nicht \"%1\".").arg(c->publicUrl);
            return false;
        }
        if (!c->publicUrl.endsWith(QLatin1Char('/')))
            c->publicUrl += QLatin1Char('/');
    }
    const QString required = readText(ini, "captcha/required", QStringLiteral("auto")).toLower();
    if (required == QLatin1String("auto")) {
        c->captchaRequired = ServerConfig::CaptchaRequired::Auto;
    } else if (required == QLatin1String("always")) {
        c->captchaRequired = ServerConfig::CaptchaRequired::Always;
    } else if (required == QLatin1String("never")) {
        c->captchaRequired = ServerConfig::CaptchaRequired::Never;
    } else {
        *error = QStringLiteral("Konfiguration: captcha/required muss auto, always oder never sein, nicht \"%1\".").arg(required);
        return false;
    }
    c->errorPageHosts.clear();
    // Each host is normalised, and a single unusable entry fails the whole read.
    for (const QString &h : readText(ini, "captcha/error_page_hosts", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString host = ServerConfig::normaliseHost(h);
        if (host.isEmpty()) {
            *error = QStringLiteral("Konfiguration: captcha/error_page_hosts: \"%1\" ist kein Rechnername.").arg(h.trimmed());
            return false;
        }
        c->errorPageHosts << host;
    }
    // The driver is checked only after the name is read: qtDriver returns empty for any other
    // value, such as "mysql".
    c->databaseDriver = readText(ini, "database/driver", c->databaseDriver).toLower();
    c->databaseName = readText(ini, "database/name", c->databaseName);
    if (c->qtDriver().isEmpty()) {
        *error = QStringLiteral("Konfiguration: database/driver muss sqlite oder postgresql sein, nicht \"%1\".").arg(c->databaseDriver);
        return false;
    }
    // This key is checked even when the driver is postgresql, where it has no effect.
    const QString synchronous = readText(ini, "database/sqlite_synchronous", QStringLiteral("full")).toLower();
    if (synchronous != QLatin1String("full") && synchronous != QLatin1String("normal")) {
        *error = QStringLiteral("Konfiguration: database/sqlite_synchronous muss full oder normal sein, nicht \"%1\".").arg(synchronous);
        return false;
    }
    c->sqliteDurable = synchronous == QLatin1String("full");
    // && stops at the first failing key, leaving the later values unread. posts_per_minute alone
    // allows 0, which means no limit; readNotice runs last.
    return readInt(ini, "server/read_timeout", 1, 3600, &c->readTimeoutSeconds, error) &&
           readInt(ini, "server/write_timeout", 1, 3600, &c->writeTimeoutSeconds, error) &&
           readInt(ini, "server/request_timeout", 1, 3600, &c->requestTimeoutSeconds, error) &&
           readInt(ini, "server/threads", 1, 256, &c->threads, error) &&
           readInt(ini, "server/max_connections", 1, 100000, &c->maxConnections, error) &&
           readInt(ini, "server/max_connections_per_address", 1, 100000, &c->maxConnectionsPerAddress, error) &&
           readInt(ini, "limits/max_body_kb", 1, 1024 * 1024, &c->maxBodyKb, error) &&
           readInt(ini, "limits/max_questions", 1, 100000, &c->maxQuestions, error) &&
           readInt(ini, "limits/max_fields", 1, 10000000, &c->maxFields, error) &&
           readInt(ini, "limits/posts_per_minute", 0, 1000000000, &c->postsPerMinute, error) &&
           readInt(ini, "limits/max_quiz_kb", 1, 1024 * 1024, &c->maxQuizKb, error) &&
           readInt(ini, "captcha/lifetime_seconds", 1, 7 * 24 * 3600, &c->captchaLifetimeSeconds, error) &&
           readInt(ini, "privacy/default_retention_days", 1, 3650, &c->defaultRetentionDays, error) && readNotice(ini, c, error);
}

// The PostgreSQL connection of [database]; SQLite needs none of it.
bool readDatabaseConnection(QSettings &ini, ServerConfig *c, QString *error)
{
    // With SQLite the PostgreSQL keys are not read at all, so they are ignored without an error.
    if (c->qtDriver() != QLatin1String("QPSQL"))
        return true;
    const QString host = readText(ini, "database/host", QString());
    const QString port = readText(ini, "database/port", QString());
    const QString passwordFile = readText(ini, "database/password_file", QString());
    if (!host.isEmpty())
        c->databaseHost = host;
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535) {
            *error = QStringLiteral("Konfiguration: database/port muss eine Zahl von 1 bis 65535 sein, nicht \"%1\".").arg(port);
            return false;
        }
        c->databasePort = p;
    }
    // A missing user keeps the current one; the password is replaced only when its file was read.
    c->databaseUser = readText(ini, "database/user", c->databaseUser);
    if (!passwordFile.isEmpty()) {
        const QString path = QDir(c->configDir).absoluteFilePath(passwordFile);
        QString why;
        if (!readPassword(path, &c->databasePassword, &why)) {
            *error = QStringLiteral("Konfiguration: database/password_file %1 lässt sich nicht lesen (%2).").arg(path, why);
            return false;
        }
    }
    return true;
}

// [mail]. Every key is read, so that the values stay as far as they could be
// read; the first broken entry gives the message.
bool readMail(QSettings &ini, const QString &baseDir, MailSettings *s, QString *error)
{
    // fail records only the first message, while reading goes on, so every readable value is still
    // stored in *s.
    QString first;
    auto fail = [&first](const QString &message) {
        if (first.isEmpty())
            first = message;
    };
    s->host = rawText(ini, "mail/host").trimmed();
    const QString security = rawText(ini, "mail/security", QStringLiteral("none")).trimmed().toLower();
    const QString port = rawText(ini, "mail/port").trimmed();
    s->user = rawText(ini, "mail/user");
    const QString passwordFile = rawText(ini, "mail/password_file").trimmed();
    const QString from = rawText(ini, "mail/from");
    s->allowedRecipients = rawText(ini, "mail/allowed_recipients");
    const QString caFile = rawText(ini, "mail/ca_file").trimmed();
    if (!caFile.isEmpty())
        s->caFile = QDir(baseDir).absoluteFilePath(caFile);
    // The value goes through QVariant::toInt, so a non-number reads as 0 and, like any value below
    // 1, is ignored without an error, keeping the existing delay.
    const int retry = ini.value(QStringLiteral("mail/retry_first_seconds"), s->retryFirstSeconds).toInt();
    if (retry > 0)
        s->retryFirstSeconds = retry;
    const QString perHour = rawText(ini, "mail/max_per_recipient_per_hour").trimmed();
    if (!perHour.isEmpty()) {
        bool ok = false;
        const int n = perHour.toInt(&ok);
        if (!ok || n < 1 || n > 1000000)
            fail(QStringLiteral("[mail] max_per_recipient_per_hour: eine Zahl von 1 bis 1000000 erwartet, nicht \"%1\"").arg(perHour));
        else
            s->maxPerRecipientPerHour = n;
    }

    if (security == QLatin1String("none"))
        s->security = MailSettings::Security::None;
    else if (security == QLatin1String("starttls"))
        s->security = MailSettings::Security::StartTls;
    else if (security == QLatin1String("tls"))
        s->security = MailSettings::Security::Tls;
    else
        fail(QStringLiteral("[mail] security: \"none\", \"starttls\" oder \"tls\" erwartet, nicht \"%1\"").arg(security));
    using Security = MailSettings::Security;
    // The default port follows the security mode: tls 465, starttls 587, otherwise 25. An unknown
    // mode leaves s->security as it was, and the port follows that. An explicit port then
    // overrides it.
    s->port = s->security == Security::Tls ? 465 : (s->security == Security::StartTls ? 587 : 25);
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            fail(QStringLiteral("[mail] port: eine Zahl von 1 bis 65535 erwartet, nicht \"%1\"").arg(port));
        else
            s->port = p;
    }
    if (!passwordFile.isEmpty()) {
        const QString path = QDir(baseDir).absoluteFilePath(passwordFile);
        QString why;
        if (!readPassword(path, &s->password, &why))
            fail(QStringLiteral("[mail] password_file: %1 kann nicht gelesen werden (%2)").arg(path, why));
    }
    // A sender address is required only when a mail host is set; parseMailbox fills fromName and
    // fromAddress from the from value.
    if (!s->host.isEmpty()) {
        if (from.trimmed().isEmpty())
            fail(QStringLiteral("[mail] from: ohne Absenderadresse kann keine Mail verschickt werden"));
        else if (!MailMessage::parseMailbox(from, &s->fromName, &s->fromAddress))
            fail(QStringLiteral("[mail] from: \"%1\" ist keine gültige Mailadresse").arg(from));
    }
    if (first.isEmpty())
        return true;
    *error = QStringLiteral("Konfiguration: ") + first;
    return false;
}

} // namespace

bool ServerConfig::read(const QString &path, ServerConfig *c, QString *error)
{
    // Checked here because QSettings does not report a missing file as an error in its status.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Konfiguration %1 nicht gefunden.").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("Konfiguration %1 ist keine gültige INI-Datei.").arg(path);
        return false;
    }
    c->configDir = QFileInfo(path).absolutePath();
    // Short-circuit: the connection and mail are read only after readServer succeeds, and
    // readDatabaseConnection relies on the driver readServer has just validated.
    return readServer(ini, c, error) && readDatabaseConnection(ini, c, error) && readMail(ini, c->configDir, &c->mail, error);
}

bool ServerConfig::setListen(const QString &hostPort)
{
    // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and 8080 and the
    // brackets are then dropped. "8080" or ":8080" fails, while port 0 is accepted.
    const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString h = hostPort.left(colon);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const int p = hostPort.mid(colon + 1).toInt(&ok);
    if (!ok || p < 0 || p > 65535 || h.isEmpty())
        return false;
    host = h;
    port = p;
    return true;
}

QString ServerConfig::normaliseBasePath(const QString &path)
{
    // A slash is added where missing on either side: "quiz" becomes "/quiz/", and an empty or
    // blank path becomes "/".
    QString p = path.trimmed();
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString ServerConfig::normaliseHost(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.contains(QRegularExpression(QStringLiteral("[/@?#\\s]"))))
        return {};
    const QUrl url(QStringLiteral("http://") + h, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() != -1)
        return {};
    return url.host(QUrl::FullyEncoded).toLower();
}

QString ServerConfig::dataFolder() const
{
    // absolutePath resolves a relative dataDir against the working directory; values from the file
    // are already absolute.
    if (!dataDir.isEmpty())
        return QDir(dataDir).absolutePath();
    return QDir(Paths::userDataPath()).absoluteFilePath(QStringLiteral("server"));
}

QString ServerConfig::qtDriver() const
{
    if (databaseDriver == QLatin1String("sqlite"))
        return QStringLiteral("QSQLITE");
    if (databaseDriver == QLatin1String("postgresql"))
        return QStringLiteral("QPSQL");
    return {};
}

Store::Options ServerConfig::storeOptions() const
{
    Store::Options o;
    o.driver = qtDriver();
    if (o.driver == QLatin1String("QSQLITE")) {
        // QDir::absoluteFilePath keeps an absolute databaseName as it is and puts a relative one
        // inside the data folder.
        const QString file = databaseName.isEmpty() ? QStringLiteral("pruvex-server.sqlite") : databaseName;
        o.databaseName = QDir(dataFolder()).absoluteFilePath(file);
        o.durable = sqliteDurable;
        return o;
    }
    // For PostgreSQL the name is the database itself, "pruvex" by default, and the durability
    // setting does not apply.
    o.databaseName = databaseName.isEmpty() ? QStringLiteral("pruvex") : databaseName;
    o.host = databaseHost;
    o.port = databasePort;
    o.user = databaseUser;
    o.password = databasePassword;
    return o;
}
