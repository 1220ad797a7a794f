#include "store.h"

#include "captcha.h"
#include "submission.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

std::atomic<int> nextStoreId{0};
std::atomic<int> postsCounted{0};
std::atomic<int> mailsCounted{0};
std::atomic<int> nextThreadId{0};
thread_local const int threadId = nextThreadId++;

// The schema, one entry per version, oldest first; never change a released
// entry, add a new one. "%ID%" is the driver's auto-numbered key column.
struct Migration
{
    int version;
    const char *description;
    std::vector<const char *> statements;
};

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> list = {
        {1,
         "submissions and captcha codes",
         {
             "CREATE TABLE submissions ("
             " id %ID%,"
             " created_at VARCHAR(32) NOT NULL,"
             " form_id VARCHAR(16) NOT NULL,"
             " subject TEXT NOT NULL,"
             " right_count INTEGER NOT NULL,"
             " scored_count INTEGER NOT NULL,"
             " questions TEXT NOT NULL,"
             " address TEXT NOT NULL,"
             " recipients TEXT NOT NULL,"
             " mail_state VARCHAR(16) NOT NULL DEFAULT 'none',"
             " mail_detail TEXT NOT NULL DEFAULT '',"
             " mail_attempts INTEGER NOT NULL DEFAULT 0,"
             " mail_next_at VARCHAR(32))",
             "CREATE INDEX submissions_form ON submissions (form_id, id)",
             "CREATE INDEX submissions_mail ON submissions (mail_state, mail_next_at)",
             "CREATE TABLE captchas ("
             " id %ID%,"
             " form_id VARCHAR(16) NOT NULL,"
             " client_token VARCHAR(64) NOT NULL,"
             " client_addr VARCHAR(64) NOT NULL,"
             " code VARCHAR(16) NOT NULL,"
             " issued_at BIGINT NOT NULL,"
             " used INTEGER NOT NULL DEFAULT 0)",
             "CREATE INDEX captchas_token ON captchas (form_id, client_token, id)",
             "CREATE INDEX captchas_addr ON captchas (form_id, client_addr, id)",
             "CREATE INDEX captchas_issued ON captchas (issued_at)",
         }},
        {2,
         "posts per address and ten seconds, shared by the server processes",
         {
             "CREATE TABLE post_counts ("
             " address VARCHAR(64) NOT NULL,"
             " slot BIGINT NOT NULL,"
             " count INTEGER NOT NULL,"
             " PRIMARY KEY (address, slot))",
         }},
        {3,
         "form ids that were served a captcha picture",
         {
             "CREATE TABLE captcha_forms ("
             " form_id VARCHAR(16) PRIMARY KEY,"
             " first_served_at BIGINT NOT NULL)",
             "INSERT INTO captcha_forms (form_id, first_served_at) SELECT form_id, MIN(issued_at) FROM captchas GROUP BY form_id",
         }},
        {4,
         "result mails per recipient and minute, and the deferred mails of the hourly digest",
         {
             "CREATE TABLE mail_counts ("
             " recipient VARCHAR(320) NOT NULL,"
             " slot BIGINT NOT NULL,"
             " count INTEGER NOT NULL,"
             " PRIMARY KEY (recipient, slot))",
             "CREATE TABLE mail_digests ("
             " submission_id BIGINT NOT NULL,"
             " recipient VARCHAR(320) NOT NULL,"
             " state VARCHAR(16) NOT NULL DEFAULT 'deferred',"
             " due_at VARCHAR(32) NOT NULL,"
             " attempts INTEGER NOT NULL DEFAULT 0,"
             " taker VARCHAR(32) NOT NULL DEFAULT '',"
             " PRIMARY KEY (submission_id, recipient))",
             "CREATE INDEX mail_digests_due ON mail_digests (state, due_at)",
             "CREATE INDEX mail_digests_recipient ON mail_digests (recipient, state)",
         }},
    };
    return list;
}

QString sqlError(const QSqlQuery &q)
{
    return q.lastError().text();
}

// mail_next_at: ISO 8601 UTC with milliseconds, so that text order is time order.
QString mailStamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

} // namespace

Store::Store(Options options)
    : m_options(std::move(options))
    , m_prefix(QStringLiteral("pruvex-store-%1-").arg(nextStoreId++))
{
}

Store::~Store()
{
    QMutexLocker lock(&m_mutex);
    for (const QString &name : std::as_const(m_connections))
        QSqlDatabase::removeDatabase(name);
}

QString Store::dialect(const QString &sql) const
{
    QString s = sql;
    if (m_options.driver == QLatin1String("QPSQL"))
        s.replace(QLatin1String("%ID%"), QLatin1String("BIGSERIAL PRIMARY KEY"));
    else
        s.replace(QLatin1String("%ID%"), QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
    return s;
}

QSqlDatabase Store::connection()
{
    const QString name = m_prefix + QString::number(threadId);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_options.driver, name);
    db.setDatabaseName(m_options.databaseName);
    if (!m_options.host.isEmpty())
        db.setHostName(m_options.host);
    if (m_options.port > 0)
        db.setPort(m_options.port);
    if (!m_options.user.isEmpty())
        db.setUserName(m_options.user);
    if (!m_options.password.isEmpty())
        db.setPassword(m_options.password);
    if (m_options.driver == QLatin1String("QSQLITE"))
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (db.open() && m_options.driver == QLatin1String("QSQLITE")) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    QMutexLocker lock(&m_mutex);
    m_connections << name;
    return db;
}

bool Store::open(QString *error)
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = QStringLiteral("Die Datenbank %1 lässt sich nicht öffnen: %2").arg(m_options.databaseName, db.lastError().text());
        return false;
    }
    if (m_options.driver == QLatin1String("QSQLITE")) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
            q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("Die Datenbank %1 lässt sich nicht in den WAL-Modus schalten.").arg(m_options.databaseName);
            return false;
        }
    }
    return migrate(error);
}

int Store::newestSchemaVersion()
{
    return migrations().back().version;
}

int Store::schemaVersion()
{
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_migrations")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool Store::migrate(QString *error)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    if (!db.tables().contains(QStringLiteral("schema_migrations")) &&
        !q.exec(QStringLiteral("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL,"
                               " applied_at VARCHAR(32) NOT NULL)"))) {
        // Another process may have made it at the same moment.
        if (!db.tables().contains(QStringLiteral("schema_migrations"))) {
            *error = QStringLiteral("Das Datenbankschema lässt sich nicht anlegen: %1").arg(sqlError(q));
            return false;
        }
    }
    const int current = schemaVersion();
    for (const Migration &m : migrations()) {
        if (m.version <= current)
            continue;
        if (!db.transaction()) {
            *error = QStringLiteral("Datenbank: %1").arg(db.lastError().text());
            return false;
        }
        bool ok = true;
        QSqlQuery step(db);
        for (const char *statement : m.statements)
            if (!step.exec(dialect(QString::fromLatin1(statement)))) {
                ok = false;
                break;
            }
        if (ok) {
            step.prepare(QStringLiteral("INSERT INTO schema_migrations (version, description, applied_at) VALUES (?, ?, ?)"));
            step.addBindValue(m.version);
            step.addBindValue(QString::fromLatin1(m.description));
            step.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            ok = step.exec();
        }
        if (!ok) {
            const QString why = sqlError(step);
            db.rollback();
            *error = QStringLiteral("Die Datenbank lässt sich nicht auf Version %1 bringen: %2").arg(m.version).arg(why);
            return false;
        }
        if (!db.commit()) {
            *error = QStringLiteral("Datenbank: %1").arg(db.lastError().text());
            return false;
        }
    }
    return true;
}

QJsonArray Store::questionsJson(const Submission &s)
{
    QJsonArray questions;
    for (const QuestionResult &q : s.questions) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), q.type);
        o.insert(QStringLiteral("text"), q.text);
        o.insert(QStringLiteral("answers"), QJsonArray::fromStringList(q.answers));
        o.insert(QStringLiteral("right"), q.right ? QJsonValue(*q.right) : QJsonValue(QJsonValue::Null));
        questions.append(o);
    }
    return questions;
}

bool Store::saveSubmission(const Submission &s, const QString &time, qint64 *id, QString *error)
{
    QJsonObject address;
    for (const auto &[name, value] : s.address)
        address.insert(name, value);
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("INSERT INTO submissions (created_at, form_id, subject, right_count, scored_count, questions, address,"
                             " recipients) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(time);
    q.addBindValue(s.formId);
    q.addBindValue(s.subject);
    q.addBindValue(s.right);
    q.addBindValue(s.scored);
    q.addBindValue(QString::fromUtf8(QJsonDocument(questionsJson(s)).toJson(QJsonDocument::Compact)));
    q.addBindValue(QString::fromUtf8(QJsonDocument(address).toJson(QJsonDocument::Compact)));
    q.addBindValue(s.recipients);
    if (!q.exec()) {
        *error = sqlError(q);
        return false;
    }
    if (id)
        *id = q.lastInsertId().toLongLong();
    return true;
}

QList<Store::Row> Store::submissions(const QString &formId, QString *error)
{
    QList<Row> rows;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT id, created_at, form_id, subject, right_count, scored_count, questions, address, mail_state,"
                                 " mail_detail FROM submissions");
    if (!formId.isEmpty())
        sql += QStringLiteral(" WHERE form_id = ?");
    sql += QStringLiteral(" ORDER BY id");
    q.prepare(sql);
    if (!formId.isEmpty())
        q.addBindValue(formId);
    if (!q.exec()) {
        *error = sqlError(q);
        return rows;
    }
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.time = q.value(1).toString();
        r.formId = q.value(2).toString();
        r.subject = q.value(3).toString();
        r.right = q.value(4).toInt();
        r.scored = q.value(5).toInt();
        r.questions = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).array();
        r.address = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
        r.mailState = q.value(8).toString();
        r.mailDetail = q.value(9).toString();
        rows << r;
    }
    return rows;
}

bool Store::issueCaptcha(const QString &formId, const QString &token, const QString &address, const QString &code, qint64 now,
                         QString *error)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    // Now and then, codes long past their time go.
    if (++m_issued % 200 == 1) {
        q.prepare(QStringLiteral("DELETE FROM captchas WHERE issued_at < ?"));
        q.addBindValue(now - 7 * 24 * 3600);
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO captchas (form_id, client_token, client_addr, code, issued_at) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(formId);
    q.addBindValue(token);
    q.addBindValue(address);
    q.addBindValue(code);
    q.addBindValue(now);
    if (!q.exec()) {
        *error = sqlError(q);
        return false;
    }
    return true;
}

Store::CaptchaCheck Store::useCaptcha(const QString &formId, const QString &token, const QString &address, const QString &typed,
                                      qint64 now, int lifetimeSeconds)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // With a cookie: the newest code of this browser for the form (a new
    // picture replaces the one before). Without: the codes that browsers
    // at this address were given for the form, newest first.
    if (!token.isEmpty()) {
        q.prepare(QStringLiteral("SELECT id, code, issued_at, used FROM captchas WHERE form_id = ? AND client_token = ?"
                                 " ORDER BY id DESC LIMIT 1"));
        q.addBindValue(formId);
        q.addBindValue(token);
    } else {
        q.prepare(QStringLiteral("SELECT id, code, issued_at, used FROM captchas WHERE form_id = ? AND client_addr = ?"
                                 " AND issued_at >= ? ORDER BY id DESC LIMIT 50"));
        q.addBindValue(formId);
        q.addBindValue(address);
        q.addBindValue(now - lifetimeSeconds);
    }
    if (!q.exec())
        return CaptchaCheck::Missing;
    struct Candidate
    {
        qint64 id;
        QString code;
        qint64 issued;
        bool used;
    };
    std::vector<Candidate> candidates;
    while (q.next())
        candidates.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toInt() != 0});
    q.finish();
    if (candidates.empty())
        return CaptchaCheck::Missing;

    // The codes to use up, in order of preference; the first one still
    // unused is taken. With a cookie: the browser's newest code, right or
    // wrong. Without: the codes of an address are shared by the browsers
    // behind it, so a right guess takes its own code, and a wrong one uses
    // up the unused code most like it (a typo costs the typist's own code),
    // so that every picture gives exactly one try.
    std::vector<const Candidate *> order;
    if (!token.isEmpty()) {
        order.push_back(&candidates.front());
    } else {
        for (const Candidate &c : candidates)
            if (!c.used && Captcha::matches(typed, c.code)) {
                order.push_back(&c);
                break;
            }
        if (order.empty()) {
            for (const Candidate &c : candidates)
                if (!c.used)
                    order.push_back(&c);
            const QString guess = typed.trimmed().toUpper();
            auto likeness = [&guess](const Candidate *c) {
                int same = 0;
                for (qsizetype i = 0; i < qMin(guess.size(), c->code.size()); ++i)
                    same += guess.at(i) == c->code.at(i).toUpper();
                return same;
            };
            std::stable_sort(order.begin(), order.end(), [&](const Candidate *a, const Candidate *b) { return likeness(a) > likeness(b); });
        }
    }
    // Used up in one statement, so that of two tries at once only one wins.
    const Candidate *chosen = nullptr;
    QSqlQuery use(db);
    use.prepare(QStringLiteral("UPDATE captchas SET used = 1 WHERE id = ? AND used = 0"));
    for (const Candidate *c : order) {
        use.bindValue(0, c->id);
        if (use.exec() && use.numRowsAffected() == 1) {
            chosen = c;
            break;
        }
    }
    if (!chosen)
        return CaptchaCheck::Used;
    if (chosen->issued + lifetimeSeconds < now)
        return CaptchaCheck::Expired;
    if (typed.trimmed().isEmpty())
        return CaptchaCheck::Missing;
    return Captcha::matches(typed, chosen->code) ? CaptchaCheck::Right : CaptchaCheck::Wrong;
}

bool Store::markCaptchaForm(const QString &formId, qint64 now, QString *error)
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("INSERT INTO captcha_forms (form_id, first_served_at) VALUES (?, ?) ON CONFLICT (form_id) DO NOTHING"));
    q.addBindValue(formId);
    q.addBindValue(now);
    if (!q.exec()) {
        *error = sqlError(q);
        return false;
    }
    return true;
}

std::optional<bool> Store::captchaServed(const QString &formId)
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT 1 FROM captcha_forms WHERE form_id = ?"));
    q.addBindValue(formId);
    if (!q.exec())
        return std::nullopt;
    return q.next();
}

bool Store::countPost(const QString &address, qint64 nowMs, int perMinute)
{
    // A minute in six slots of ten seconds, as RateLimiter counts it.
    const qint64 slot = nowMs / 10000;
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    if (++postsCounted % 1000 == 1) {
        q.prepare(QStringLiteral("DELETE FROM post_counts WHERE slot <= ?"));
        q.addBindValue(slot - 6);
        q.exec();
    }
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(count), 0) FROM post_counts WHERE address = ? AND slot > ?"));
    q.addBindValue(address);
    q.addBindValue(slot - 6);
    if (q.exec() && q.next() && q.value(0).toLongLong() >= perMinute)
        return false;
    q.finish();
    q.prepare(QStringLiteral("INSERT INTO post_counts (address, slot, count) VALUES (?, ?, 1)"
                             " ON CONFLICT (address, slot) DO UPDATE SET count = post_counts.count + 1"));
    q.addBindValue(address);
    q.addBindValue(slot);
    q.exec();
    return true;
}

bool Store::setMailState(qint64 id, const QString &state, const QString &detail, std::optional<qint64> nextAtMs, QString *error)
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("UPDATE submissions SET mail_state = ?, mail_detail = ?, mail_next_at = ? WHERE id = ?"));
    q.addBindValue(state);
    // mail_detail is NOT NULL; a null QString would be bound as NULL.
    q.addBindValue(detail.isNull() ? QStringLiteral("") : detail);
    q.addBindValue(nextAtMs ? QVariant(mailStamp(*nextAtMs)) : QVariant(QMetaType::fromType<QString>()));
    q.addBindValue(id);
    if (!q.exec()) {
        *error = sqlError(q);
        return false;
    }
    return true;
}

Store::TakeMail Store::takeDueMail(qint64 nowMs, qint64 leaseMs, DueMail *mail)
{
    QSqlDatabase db = connection();
    const bool postgres = m_options.driver == QLatin1String("QPSQL");
    const QString select = QStringLiteral(
        "SELECT id, form_id, created_at, subject, right_count, scored_count, questions, address, recipients,"
        " mail_attempts, mail_state, mail_next_at FROM submissions"
        " WHERE mail_state IN ('queued', 'sending') AND mail_next_at <= ? ORDER BY mail_next_at LIMIT 1");

    // On PostgreSQL the row lock makes the other processes skip the mail;
    // on SQLite the update succeeds only for the process that still finds
    // it as it was read.
    if (postgres && !db.transaction())
        return TakeMail::None;
    QSqlQuery q(db);
    q.prepare(postgres ? select + QStringLiteral(" FOR UPDATE SKIP LOCKED") : select);
    q.addBindValue(mailStamp(nowMs));
    if (!q.exec() || !q.next()) {
        q.finish();
        if (postgres)
            db.rollback();
        return TakeMail::None;
    }
    DueMail m;
    m.id = q.value(0).toLongLong();
    m.formId = q.value(1).toString();
    m.time = q.value(2).toString();
    m.subject = q.value(3).toString();
    m.right = q.value(4).toInt();
    m.scored = q.value(5).toInt();
    m.questions = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).array();
    m.address = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
    m.recipients = q.value(8).toString();
    m.attempt = q.value(9).toInt() + 1;
    const QString wasState = q.value(10).toString();
    const QString wasNext = q.value(11).toString();
    q.finish();

    QSqlQuery take(db);
    take.prepare(QStringLiteral("UPDATE submissions SET mail_state = 'sending', mail_next_at = ?, mail_attempts = ?"
                                " WHERE id = ? AND mail_state = ? AND mail_next_at = ?"));
    take.addBindValue(mailStamp(nowMs + leaseMs));
    take.addBindValue(m.attempt);
    take.addBindValue(m.id);
    take.addBindValue(wasState);
    take.addBindValue(wasNext);
    const bool taken = take.exec() && take.numRowsAffected() == 1;
    if (postgres && !(taken ? db.commit() : db.rollback()))
        return TakeMail::None;
    if (!taken)
        return TakeMail::Lost;
    *mail = std::move(m);
    return TakeMail::Taken;
}

bool Store::reserveMail(const QStringList &recipients, qint64 nowMs, int perHour, bool *reserved, QString *error)
{
    // An hour in sixty slots of a minute.
    const qint64 slot = nowMs / 60000;
    QSqlDatabase db = connection();
    const bool postgres = m_options.driver == QLatin1String("QPSQL");
    QSqlQuery q(db);
    if (++mailsCounted % 500 == 1) {
        q.prepare(QStringLiteral("DELETE FROM mail_counts WHERE slot <= ?"));
        q.addBindValue(slot - 60);
        q.exec();
    }
    auto undo = [&](const QStringList &taken) {
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE mail_counts SET count = count - 1 WHERE recipient = ? AND slot = ?"));
        for (const QString &r : taken) {
            u.bindValue(0, r);
            u.bindValue(1, slot);
            u.exec();
        }
    };
    QStringList taken;
    *reserved = true;
    for (const QString &recipient : recipients) {
        const QString r = recipient.toLower();
        // Counted only while under the limit, in one statement; SQLite runs
        // it alone, PostgreSQL needs the recipient's lock for that.
        bool ok = !postgres || db.transaction();
        if (ok && postgres) {
            q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"));
            q.addBindValue(r);
            ok = q.exec();
        }
        bool counted = false;
        if (ok) {
            q.prepare(QStringLiteral("INSERT INTO mail_counts (recipient, slot, count) SELECT CAST(? AS VARCHAR(320)), CAST(? AS BIGINT), 1"
                                     " WHERE (SELECT COALESCE(SUM(count), 0) FROM mail_counts WHERE recipient = ? AND slot > ?) < ?"
                                     " ON CONFLICT (recipient, slot) DO UPDATE SET count = mail_counts.count + 1"));
            q.addBindValue(r);
            q.addBindValue(slot);
            q.addBindValue(r);
            q.addBindValue(slot - 60);
            q.addBindValue(perHour);
            ok = q.exec();
            counted = ok && q.numRowsAffected() == 1;
        }
        if (postgres)
            ok = ok ? db.commit() : (db.rollback(), false);
        if (!ok) {
            *error = q.lastError().isValid() ? sqlError(q) : db.lastError().text();
            undo(taken);
            return false;
        }
        if (!counted) {
            *reserved = false;
            undo(taken);
            return true;
        }
        taken << r;
    }
    return true;
}

bool Store::deferMail(qint64 id, const QStringList &recipients, qint64 nowMs, qint64 digestAfterMs, const QString &detail, QString *error)
{
    QSqlDatabase db = connection();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // The recipient's digest still to come takes it; without one, a new
    // digest is due digestAfterMs from now.
    q.prepare(QStringLiteral("INSERT INTO mail_digests (submission_id, recipient, due_at) VALUES (?, ?,"
                             " COALESCE((SELECT MIN(due_at) FROM mail_digests WHERE recipient = ? AND state = 'deferred'), ?))"));
    bool ok = true;
    for (const QString &recipient : recipients) {
        const QString r = recipient.toLower();
        q.bindValue(0, id);
        q.bindValue(1, r);
        q.bindValue(2, r);
        q.bindValue(3, mailStamp(nowMs + digestAfterMs));
        if (!(ok = q.exec()))
            break;
    }
    if (ok) {
        q.prepare(QStringLiteral("UPDATE submissions SET mail_state = 'deferred', mail_detail = ?, mail_next_at = NULL WHERE id = ?"));
        q.addBindValue(detail);
        q.addBindValue(id);
        ok = q.exec();
    }
    if (!ok) {
        *error = sqlError(q);
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

Store::TakeMail Store::takeDueDigest(qint64 nowMs, qint64 leaseMs, int maxEntries, Digest *digest)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT recipient FROM mail_digests WHERE state IN ('deferred', 'sending') AND due_at <= ?"
                             " ORDER BY due_at LIMIT 1"));
    q.addBindValue(mailStamp(nowMs));
    if (!q.exec() || !q.next())
        return TakeMail::None;
    Digest d;
    d.recipient = q.value(0).toString();
    q.finish();
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (quint32 w : words)
        d.taker += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));

    // One statement takes the recipient's due entries, oldest first, for
    // this process until the lease ends; another process finds them taken.
    QSqlQuery take(db);
    take.prepare(QStringLiteral(
        "UPDATE mail_digests SET state = 'sending', due_at = ?, taker = ?, attempts = attempts + 1"
        " WHERE recipient = ? AND state IN ('deferred', 'sending') AND due_at <= ? AND submission_id IN"
        " (SELECT submission_id FROM mail_digests WHERE recipient = ? AND state IN ('deferred', 'sending') AND due_at <= ?"
        " ORDER BY submission_id LIMIT ?)"));
    take.addBindValue(mailStamp(nowMs + leaseMs));
    take.addBindValue(d.taker);
    take.addBindValue(d.recipient);
    take.addBindValue(mailStamp(nowMs));
    take.addBindValue(d.recipient);
    take.addBindValue(mailStamp(nowMs));
    take.addBindValue(maxEntries);
    if (!take.exec())
        return TakeMail::None;
    if (take.numRowsAffected() < 1)
        return TakeMail::Lost;

    q.prepare(QStringLiteral("SELECT s.id, s.form_id, s.created_at, s.subject, s.right_count, s.scored_count, s.address, d.attempts"
                             " FROM mail_digests d JOIN submissions s ON s.id = d.submission_id WHERE d.taker = ? ORDER BY s.id"));
    q.addBindValue(d.taker);
    if (!q.exec())
        return TakeMail::None;
    while (q.next()) {
        DueMail m;
        m.id = q.value(0).toLongLong();
        m.formId = q.value(1).toString();
        m.time = q.value(2).toString();
        m.subject = q.value(3).toString();
        m.right = q.value(4).toInt();
        m.scored = q.value(5).toInt();
        m.address = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object();
        m.recipients = d.recipient;
        m.attempt = q.value(7).toInt();
        d.attempt = qMax(d.attempt, m.attempt);
        d.entries << m;
    }
    q.finish();
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM mail_digests WHERE recipient = ? AND state = 'deferred'"));
    q.addBindValue(d.recipient);
    if (q.exec() && q.next())
        d.remaining = q.value(0).toInt();
    *digest = std::move(d);
    return TakeMail::Taken;
}

bool Store::finishDigest(const QString &taker, const QString &state, const QString &detail, std::optional<qint64> retryAtMs,
                         QString *error)
{
    QSqlDatabase db = connection();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    bool ok;
    if (retryAtMs) {
        q.prepare(QStringLiteral("UPDATE mail_digests SET state = 'deferred', due_at = ? WHERE taker = ? AND state = 'sending'"));
        q.addBindValue(mailStamp(*retryAtMs));
        q.addBindValue(taker);
        ok = q.exec();
    } else {
        q.prepare(QStringLiteral("UPDATE mail_digests SET state = ? WHERE taker = ? AND state = 'sending'"));
        q.addBindValue(state);
        q.addBindValue(taker);
        ok = q.exec();
    }
    // A submission of several recipients is done when the last of its
    // digests is; until then it stays deferred.
    if (ok) {
        q.prepare(retryAtMs ? QStringLiteral("UPDATE submissions SET mail_detail = ? WHERE id IN"
                                             " (SELECT submission_id FROM mail_digests WHERE taker = ?)")
                            : QStringLiteral("UPDATE submissions SET mail_state = ?, mail_detail = ? WHERE id IN"
                                             " (SELECT submission_id FROM mail_digests WHERE taker = ?) AND NOT EXISTS"
                                             " (SELECT 1 FROM mail_digests d WHERE d.submission_id = submissions.id"
                                             " AND d.state IN ('deferred', 'sending'))"));
        if (!retryAtMs)
            q.addBindValue(state);
        q.addBindValue(detail.isNull() ? QStringLiteral("") : detail);
        q.addBindValue(taker);
        ok = q.exec();
    }
    if (!ok) {
        *error = sqlError(q);
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}
