/*
 * Keeps the server's data in SQLite or PostgreSQL through Qt's SQL module: submissions with their
 * access codes and statistics sums, captcha codes, post and mail counters, queued mails and
 * digests, and the schema that migrate brings up to date. open must succeed before anything else,
 * because it makes the SQLite file private, switches on WAL and applies the migrations. Each
 * thread gets its own connection per Store, and many operations run inside attempt, which maps
 * driver errors to Fault values and runs an operation again when a PostgreSQL connection turns out
 * dead. On SQLite, saveSubmission hands rows to one writer thread that commits whatever is queued
 * as one batch; on PostgreSQL each submission is its own transaction. Mails and digests are taken
 * by leases, marked sending with a due time in the future, so they fall due again if the sender
 * never finishes.
 */
#include "store.h"

#include "captcha.h"
#include "submission.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// Fills the per-question rows from the submissions stored before them
// (statisticsstore.cpp).
bool fillVersionSums(QSqlDatabase &db, QString *error);

namespace {

// Gives each Store its own number, which names its connections and keys each thread's links, so
// two stores in one process never share a connection.
std::atomic<int> nextStoreId{0};
// Counted across every Store in the process; countPost sweeps on the 1st, 1001st, 2001st call and
// so on.
std::atomic<int> postsCounted{0};
// Like postsCounted, for reserveMail's sweep on every 500th call.
std::atomic<int> mailsCounted{0};
std::atomic<int> nextThreadId{0};
// Each thread takes the next number the first time it reads threadId. connection puts it in the
// connection name, so every thread gets its own Qt connection, since a Qt SQL connection may be
// used only from the thread that created it.
thread_local const int threadId = nextThreadId++;

// A PostgreSQL connection unused for this long is checked before use: the
// server may have restarted meanwhile.
constexpr qint64 idleCheckMs = 1000;
// Reconnecting waits this long after a failed attempt, doubling up to the
// most.
constexpr qint64 firstBackoffMs = 100;
// Example for the back-off: after 0, 1, 2, 5 and 6 earlier failures the wait is 100, 200, 400,
// 3200 and then 5000 ms, because 6400 exceeds the maximum. The shift itself stops growing at 10.
constexpr qint64 mostBackoffMs = 5000;

// How this thread last found its connection to one store.
struct Link
{
    // In monotonicMs's milliseconds; compared with idleCheckMs to decide whether to probe.
    qint64 lastUsedMs = 0;
    // Set by attempt after a failed operation, so the next call to connection probes before
    // handing the connection out.
    bool suspect = false; // a statement failed on it
};
// Per thread and per store id, so what one thread learns about its connection does not affect
// another thread.
thread_local std::unordered_map<int, Link> links;

// Milliseconds since the first call in the process, on a monotonic clock, so wall-clock changes
// cannot shorten or stretch idle checks and back-off. The local static is initialised once even
// under threads, as C++ guarantees.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Text as every database holds it: PostgreSQL refuses a NUL in text and a
// lone surrogate cannot be written as UTF-8, so both become U+FFFD; a null
// string, which would be bound as NULL, becomes empty.
QString storable(const QString &s)
{
    // Example: "a", NUL, "b" becomes "a", U+FFFD, "b". A valid surrogate pair is stepped over
    // whole, while a high surrogate at the end or before anything but a low one, and any lone low
    // surrogate, is replaced. out has the same length as s, so index i means the same place in
    // both.
    if (s.isNull())
        return QStringLiteral("");
    QString out = s;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        bool bad = c == 0;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(s.at(i + 1).unicode()))
                ++i;
            else
                bad = true;
        } else if (QChar::isLowSurrogate(c)) {
            bad = true;
        }
        if (bad)
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The client's address as the captcha and post tables keep it (64 characters).
QString addressColumn(const QString &address)
{
    // storable runs first, and the cut to 64 UTF-16 units then fits the VARCHAR(64) columns.
    return storable(address).left(64);
}

// The SQLite database file and its WAL and shared-memory files are private
// to the server's user whatever the umask: a new database file is made 0600
// before SQLite opens it (SQLite gives its -wal and -shm files the mode of
// the database), and the files of an older start are closed up.
bool makePrivate(const QString &path, QString *error)
{
    // If the main file is missing, it is created here with O_EXCL, and fchmod sets exactly 0600
    // whatever the umask did. errno is saved before close can change it. A missing -wal, -shm or
    // -journal file is left alone, but any of the four that exists with other permission bits is
    // set to 0600, and if that fails the start stops.
    const QByteArray file = QFile::encodeName(path);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = file + suffix;
        struct stat st;
        if (::stat(name.constData(), &st) == 0) {
            if ((st.st_mode & 07777) != 0600 && ::chmod(name.constData(), 0600) != 0) {
                *error = QStringLiteral("Die Rechte von %1 lassen sich nicht auf 0600 setzen: %2")
                             .arg(QFile::decodeName(name), QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        } else if (!*suffix) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const bool made = fd >= 0 && ::fchmod(fd, 0600) == 0;
            const int why = errno;
            if (fd >= 0)
                ::close(fd);
            if (!made) {
                *error = QStringLiteral("Die Datenbank %1 lässt sich nicht anlegen: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
                return false;
            }
        }
    }
    return true;
}

// The schema, one entry per version, oldest first; never change a released
// entry, add a new one. "%ID%" is the driver's auto-numbered key column;
// "%KEYED%" after a table keeps SQLite's rows in their primary key's tree
// alone (WITHOUT ROWID), which PostgreSQL's tables do not know.
struct Migration
{
    // Compared with the highest applied version, and only entries above it run, so the numbers
    // must rise through the list.
    int version;
    const char *description;
    // Run in order after dialect; the first one that fails undoes the whole entry.
    std::vector<const char *> statements;
    // Run after the statements, in the same transaction: filling new
    // tables from what is stored already.
    bool (*fill)(QSqlDatabase &db, QString *error) = nullptr;
};

// Built once on the first call. newestSchemaVersion takes the last entry as the newest, so new
// entries go at the end.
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
        {5,
         "teacher accounts, sessions, published quizzes with their versions and access codes",
         {
             "CREATE TABLE users ("
             " id %ID%,"
             " name VARCHAR(64) NOT NULL UNIQUE,"
             " password_hash VARCHAR(255) NOT NULL,"
             " admin INTEGER NOT NULL DEFAULT 0,"
             " created_at BIGINT NOT NULL)",
             "CREATE TABLE sessions ("
             " token_hash VARCHAR(64) PRIMARY KEY,"
             " user_id BIGINT NOT NULL,"
             " expires_at BIGINT NOT NULL)",
             "CREATE INDEX sessions_user ON sessions (user_id)",
             "CREATE TABLE login_failures ("
             " id %ID%,"
             " subject VARCHAR(128) NOT NULL,"
             " failed_at BIGINT NOT NULL)",
             "CREATE INDEX login_failures_subject ON login_failures (subject, failed_at)",
             "CREATE TABLE login_locks ("
             " subject VARCHAR(128) PRIMARY KEY,"
             " locked_until BIGINT NOT NULL)",
             "CREATE TABLE quizzes ("
             " id VARCHAR(32) PRIMARY KEY,"
             " owner_id BIGINT NOT NULL,"
             " form_id VARCHAR(16) NOT NULL UNIQUE,"
             " title TEXT NOT NULL,"
             " version INTEGER NOT NULL,"
             " published_at BIGINT NOT NULL,"
             " open_from BIGINT NOT NULL DEFAULT 0,"
             " open_until BIGINT NOT NULL DEFAULT 0,"
             " minutes INTEGER NOT NULL DEFAULT 0,"
             " codes_required INTEGER NOT NULL DEFAULT 0,"
             " withdrawn_at BIGINT NOT NULL DEFAULT 0)",
             "CREATE INDEX quizzes_owner ON quizzes (owner_id)",
             "CREATE TABLE quiz_versions ("
             " quiz_id VARCHAR(32) NOT NULL,"
             " version INTEGER NOT NULL,"
             " project TEXT NOT NULL,"
             " published_at BIGINT NOT NULL,"
             " PRIMARY KEY (quiz_id, version))",
             "CREATE TABLE access_codes ("
             " quiz_id VARCHAR(32) NOT NULL,"
             " code_hash VARCHAR(64) NOT NULL,"
             " state VARCHAR(16) NOT NULL DEFAULT 'open',"
             " used_at BIGINT NOT NULL DEFAULT 0,"
             " opened_at BIGINT NOT NULL DEFAULT 0,"
             " submission_id BIGINT,"
             " PRIMARY KEY (quiz_id, code_hash))",
             "ALTER TABLE submissions ADD COLUMN key_source VARCHAR(8) NOT NULL DEFAULT 'form'",
             "ALTER TABLE submissions ADD COLUMN quiz_id VARCHAR(32)",
             "ALTER TABLE submissions ADD COLUMN quiz_version INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE submissions ADD COLUMN access_code VARCHAR(16) NOT NULL DEFAULT ''",
             "ALTER TABLE submissions ADD COLUMN late INTEGER NOT NULL DEFAULT 0",
             "CREATE INDEX submissions_quiz ON submissions (quiz_id, id)",
         }},
        {6,
         "the results area: retention per quiz and the audit log",
         {
             "ALTER TABLE quizzes ADD COLUMN retention_days INTEGER NOT NULL DEFAULT 0",
             "CREATE TABLE audit_log ("
             " id %ID%,"
             " at BIGINT NOT NULL,"
             " user_name VARCHAR(64) NOT NULL,"
             " action VARCHAR(32) NOT NULL,"
             " detail TEXT NOT NULL,"
             " count INTEGER NOT NULL DEFAULT 0)",
             "CREATE INDEX audit_log_at ON audit_log (at)",
         }},
        {7,
         "the running sums of published quizzes' versions, for the statistics",
         {
             // Per question its marks (kind 0) and each answer given (kind
             // 1), per score its submissions (kind 2, question -1), kept
             // with the submissions in their transactions. The statistics
             // read these few rows, not every submission.
             "CREATE TABLE version_sums ("
             " quiz_id VARCHAR(32) NOT NULL,"
             " quiz_version INTEGER NOT NULL,"
             " question INTEGER NOT NULL,"
             " kind INTEGER NOT NULL,"
             " answer_key TEXT NOT NULL,"
             " answer TEXT NOT NULL,"
             " n BIGINT NOT NULL,"
             " sx BIGINT NOT NULL,"
             " st BIGINT NOT NULL,"
             " sxt BIGINT NOT NULL,"
             " stt BIGINT NOT NULL,"
             " PRIMARY KEY (quiz_id, quiz_version, question, kind, answer_key))%KEYED%",
         },
         fillVersionSums},
        {8,
         "client addresses only as salted hashes: the plain ones kept so far go",
         {
             "DELETE FROM post_counts",
             "UPDATE captchas SET client_addr = ''",
             "DELETE FROM login_failures WHERE subject LIKE 'address:%'",
             "DELETE FROM login_locks WHERE subject LIKE 'address:%'",
         }},
        {9,
         "the results area's lists: a quiz's submissions by version and time, with their marks",
         {
             // Covers the counts, the version and date filters, the sort by
             // score and the averages without reading the submissions' rows.
             "CREATE INDEX submissions_quiz_results ON submissions (quiz_id, quiz_version, created_at, right_count, scored_count, id)",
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
    // Example: 0 ms gives "1970-01-01T00:00:00.000Z". Every stamp has the same width, which lets
    // the SQL compare mail_next_at and due_at as text and lets MIN(due_at) pick the earliest.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

} // namespace

// One submission on its way through the writer thread. saveSubmission keeps it on its own stack
// and waits until done is set, so the pointer in m_queue stays valid while the writer uses it; the
// writer fills in id, ok, fault and error.
struct Store::PendingRow
{
    // Bound in the order of insertSubmission's columns.
    QVariantList values;
    QString quizId;
    QString codeHash; // an access code to take with the row
    // Filled only for a published quiz; the writer adds it to that version's sums after the
    // insert.
    QJsonArray questions; // a published quiz's: its rows per question
    int quizVersion = 0;
    int right = 0;
    qint64 usedAt = 0;
    qint64 id = 0;
    // Written under m_writeMutex; the caller's wait predicate reads it under the same lock.
    bool done = false;
    // Stays false for a row whose code was already used; set true only after the batch has been
    // committed.
    bool ok = false;
    Fault fault = Fault::None;
    QString error;
};

// Connection names are m_prefix plus the thread number, so one store's names differ from
// another's.
Store::Store(Options options)
    : m_options(std::move(options))
    , m_id(nextStoreId++)
    , m_prefix(QStringLiteral("pruvex-store-%1-").arg(m_id))
{
}

// The writer is stopped first. runWriter leaves its loop only when the queue is empty, so rows
// queued before destruction are still written before join returns. Then every connection name
// registered by connection is removed from Qt's registry.
Store::~Store()
{
    {
        std::lock_guard lock(m_writeMutex);
        m_writerStop = true;
    }
    m_writeWake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    QMutexLocker lock(&m_mutex);
    for (const QString &name : std::as_const(m_connections))
        QSqlDatabase::removeDatabase(name);
}

// Example: "id %ID%," becomes "id BIGSERIAL PRIMARY KEY," on PostgreSQL and "id INTEGER PRIMARY
// KEY AUTOINCREMENT," on SQLite, where "%KEYED%" becomes " WITHOUT ROWID".
QString Store::dialect(const QString &sql) const
{
    QString s = sql;
    if (m_options.driver == QLatin1String("QPSQL")) {
        s.replace(QLatin1String("%ID%"), QLatin1String("BIGSERIAL PRIMARY KEY"));
        s.replace(QLatin1String("%KEYED%"), QString());
    } else {
        s.replace(QLatin1String("%ID%"), QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
        s.replace(QLatin1String("%KEYED%"), QLatin1String(" WITHOUT ROWID"));
    }
    return s;
}

bool Store::postgres() const
{
    return m_options.driver == QLatin1String("QPSQL");
}

// Opens the connection and sets how durable its commits are; it returns false if opening or the
// setting fails, and connection then closes it again. On PostgreSQL, synchronous_commit is changed
// for this session only, and only when it reads off.
bool Store::openConnection(QSqlDatabase &db)
{
    if (!db.open())
        return false;
    QSqlQuery q(db);
    if (!postgres()) {
        // FULL syncs the WAL at every commit, so a commit survives a power cut.
        return q.exec(m_options.durable ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // A result is acknowledged after its commit: the commit must wait for
    // the disk even where the server's default says otherwise.
    if (!q.exec(QStringLiteral("SHOW synchronous_commit")) || !q.next())
        return false;
    if (q.value(0).toString() == QLatin1String("off"))
        return q.exec(QStringLiteral("SET synchronous_commit TO on"));
    return true;
}

// Returns this thread's connection to the store, creating and registering it on first use. The
// connection returned may be closed, so callers test isOpen. On SQLite a closed connection is
// simply opened again. On PostgreSQL an open connection is probed with SELECT 1 when it is marked
// suspect or has been idle longer than idleCheckMs, and a closed one is reopened only once the
// shared back-off has passed.
QSqlDatabase Store::connection()
{
    const QString name = m_prefix + QString::number(threadId);
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        db = QSqlDatabase::database(name, false);
    } else {
        db = QSqlDatabase::addDatabase(m_options.driver, name);
        db.setDatabaseName(m_options.databaseName);
        if (!m_options.host.isEmpty())
            db.setHostName(m_options.host);
        if (m_options.port > 0)
            db.setPort(m_options.port);
        if (!m_options.user.isEmpty())
            db.setUserName(m_options.user);
        if (!m_options.password.isEmpty())
            db.setPassword(m_options.password);
        // connect_timeout=5 limits a PostgreSQL connect to five seconds; on SQLite the busy
        // time-out makes a locked database be waited for up to ten seconds before it reports busy.
        db.setConnectOptions(postgres() ? QStringLiteral("connect_timeout=5") : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // m_connections is shared by all threads, hence the mutex; the destructor removes every
        // name in it.
        QMutexLocker lock(&m_mutex);
        m_connections << name;
    }
    if (!postgres()) {
        if (!db.isOpen() && !openConnection(db))
            db.close();
        return db;
    }

    Link &link = links[m_id];
    const qint64 now = monotonicMs();
    if (db.isOpen() && (link.suspect || now - link.lastUsedMs > idleCheckMs)) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1")))
            db.close();
    }
    // The link is cleared and stamped with the current time whether or not the probe passed, and a
    // failed probe has already closed the connection, so it is not probed twice.
    link.suspect = false;
    link.lastUsedMs = now;
    if (db.isOpen())
        return db;
    // The driver reports a broken connection as closed; let it go.
    db.close();
    {
        QMutexLocker lock(&m_mutex);
        // A failed connect on any thread of this store holds all of them back until m_retryAtMs,
        // and until then the connection comes back closed without a new try.
        if (now < m_retryAtMs)
            return db;
    }
    const bool opened = openConnection(db);
    if (!opened)
        db.close();
    QMutexLocker lock(&m_mutex);
    if (opened) {
        m_connectFailures = 0;
        m_retryAtMs = 0;
    } else {
        m_retryAtMs = monotonicMs() + qMin(mostBackoffMs, firstBackoffMs << qMin(m_connectFailures, 10));
        ++m_connectFailures;
    }
    return db;
}

namespace {

// The columns id, created_at, form_id, subject, right_count, scored_count,
// questions and address, from the query's first column on.
void readResult(const QSqlQuery &q, Store::Result &r)
{
    // Positions 0 to 7 follow rowColumns and takeDueMail's select. Invalid JSON gives an empty
    // array or object rather than an error.
    r.id = q.value(0).toLongLong();
    r.time = q.value(1).toString();
    r.formId = q.value(2).toString();
    r.subject = q.value(3).toString();
    r.right = q.value(4).toInt();
    r.scored = q.value(5).toInt();
    r.questions = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).array();
    r.address = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
}

} // namespace

// The column list of every Row query. readRow reads it by position, so a change in order here must
// be made there too.
const char *const Store::rowColumns = "id, created_at, form_id, subject, right_count, scored_count, questions, address, mail_state,"
                                      " mail_detail, key_source, quiz_id, quiz_version, access_code, late";

void Store::readRow(const QSqlQuery &q, Row &r)
{
    readResult(q, r);
    r.mailState = q.value(8).toString();
    r.mailDetail = q.value(9).toString();
    r.keySource = q.value(10).toString();
    r.quizId = q.value(11).toString();
    r.quizVersion = q.value(12).toInt();
    r.accessCode = q.value(13).toString();
    r.late = q.value(14).toInt() != 0;
}

// Example: PostgreSQL's 23505 is of class 23 and so refused, while 40001 or 08006 counts as
// unavailable, as does an empty code from a server that never answered. SQLite's extended codes
// carry the primary code in the low byte: 2067 & 0xff is 19, a constraint, so refused. A code that
// is not a number counts as unavailable.
Store::Fault Store::faultOf(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    if (postgres()) {
        // SQLSTATE: a connection, resource, operator or system failure, or
        // a conflict that a new try resolves, is the database failing.
        // No code: no answer came.
        static const QStringList failing = {QStringLiteral("08"), QStringLiteral("53"), QStringLiteral("57"), QStringLiteral("58"),
                                            QStringLiteral("40"), QStringLiteral("55"), QStringLiteral("XX")};
        return code.size() != 5 || failing.contains(code.left(2)) ? Fault::Unavailable : Fault::Refused;
    }
    // SQLite's result codes: a constraint, a value too big or of the wrong
    // type is refused; everything else (busy, locked, read-only, I/O, full
    // disk, cannot open) is the database failing.
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    return ok && (primary == 18 || primary == 19 || primary == 20) ? Fault::Refused : Fault::Unavailable;
}

// Runs op on this thread's connection and turns the outcome into error text and a Fault. A closed
// connection fails at once as unavailable. After a failed op on PostgreSQL the connection is
// marked suspect and probed. If it is dead, the fault becomes unavailable, and on the first round
// only, if op left failure.repeatable set, op runs once more on a newly opened connection. So op
// may run twice and must leave nothing behind when it fails. SQLite failures are not retried here.
bool Store::attempt(const std::function<bool(QSqlDatabase &, Failure &)> &op, QString *error, Fault *fault)
{
    for (int round = 0;; ++round) {
        QSqlDatabase db = connection();
        Failure failure;
        Fault why = Fault::Unavailable;
        if (!db.isOpen()) {
            failure.text = QStringLiteral("Die Datenbank ist nicht erreichbar: %1").arg(db.lastError().text());
        } else if (op(db, failure)) {
            if (fault)
                *fault = Fault::None;
            return true;
        } else {
            // failure.text, when op set it, takes precedence over the driver's message.
            if (failure.text.isEmpty())
                failure.text = failure.error.text();
            why = faultOf(failure.error);
            if (postgres()) {
                // Lost or failing: the next use checks the connection.
                links[m_id].suspect = true;
                QSqlQuery probe(db);
                if (!db.isOpen() || !probe.exec(QStringLiteral("SELECT 1"))) {
                    db.close();
                    why = Fault::Unavailable;
                    if (round == 0 && failure.repeatable)
                        continue;
                }
            }
        }
        if (error)
            *error = failure.text;
        if (fault)
            *fault = why;
        return false;
    }
}

bool Store::open(QString *error)
{
    if (!postgres() && !makePrivate(m_options.databaseName, error))
        return false;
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

// A missing folder is created with mode 0700. EEXIST is accepted in case another process created
// it first, and chmod sets 0700 when the umask removed bits. An existing path must be a directory
// that neither group nor others may write to; otherwise the start is refused with a German message
// that shows the mode in four octal digits, such as 0775.
bool Store::prepareFolder(const QString &path, QString *error)
{
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(path));
    struct stat st;
    if (::stat(folder.constData(), &st) != 0) {
        // The parents as usual, the data folder itself for the server's user only.
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) ||
            ::stat(folder.constData(), &st) != 0) {
            *error = QStringLiteral("Der Datenordner %1 lässt sich nicht anlegen.").arg(path);
            return false;
        }
        if ((st.st_mode & 07777) != 0700)
            ::chmod(folder.constData(), 0700);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("Der Datenordner %1 ist kein Ordner.").arg(path);
        return false;
    }
    // Whoever may write there could swap the database for another.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *error = QStringLiteral("Der Datenordner %1 hat die Rechte %2: andere Benutzer dürfen dort schreiben. Der Server startet "
                                "so nicht; erlauben Sie das Schreiben nur dem Benutzer des Servers (chmod 700 %1).")
                     .arg(path)
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

int Store::newestSchemaVersion()
{
    return migrations().back().version;
}

// Returns 0 when nothing has been applied yet, since MAX over no rows is NULL, which reads as 0; a
// failing query also gives 0.
int Store::schemaVersion()
{
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_migrations")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Applies each migration above the recorded version in its own transaction, together with its
// schema_migrations row and its fill, so an entry is applied completely or not at all. Entries
// committed before a failure stay applied.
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
        QString why;
        if (ok && m.fill) {
            // The insert's query is finished before fill runs its own statements on the same
            // connection.
            step.finish();
            ok = m.fill(db, &why);
        } else if (!ok) {
            why = sqlError(step);
        }
        if (!ok) {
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

// Gives the JSON shape every stored submission has: per question its type, text, answers and
// right, with null where the question gave no mark. rescore and addSubmissionSums read right,
// answers and type back from it.
QJsonArray Store::questionsJson(const Submission &s)
{
    QJsonArray questions;
    for (const QuestionResult &q : s.questions) {
        QStringList answers;
        for (const QString &a : q.answers)
            answers << storable(a);
        QJsonObject o;
        o.insert(QStringLiteral("type"), storable(q.type));
        o.insert(QStringLiteral("text"), storable(q.text));
        o.insert(QStringLiteral("answers"), QJsonArray::fromStringList(answers));
        o.insert(QStringLiteral("right"), q.right ? QJsonValue(*q.right) : QJsonValue(QJsonValue::Null));
        questions.append(o);
    }
    return questions;
}

namespace {

// Thirteen placeholders, bound from saveSubmission's values in the same order. quiz_id is bound as
// a typed null when there is no quiz, which keeps the row out of queries that require quiz_id IS
// NOT NULL.
const char *const insertSubmission = "INSERT INTO submissions (created_at, form_id, subject, right_count, scored_count, questions,"
                                     " address, recipients, key_source, quiz_id, quiz_version, access_code, late)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The access code of a submission is taken before its row is written, and
// only when no other submission has it: of two at the same moment, one
// finds the code taken.
const char *const takeCode = "UPDATE access_codes SET state = 'used', used_at = ? WHERE quiz_id = ? AND code_hash = ? AND state = 'open'";
const char *const noteCodeSubmission = "UPDATE access_codes SET submission_id = ? WHERE quiz_id = ? AND code_hash = ?";

} // namespace

// Stores one submission, taking its access code and adding to its quiz version's sums in the same
// transaction; id gets the new row's id. If the code was already used, the call fails with
// Fault::CodeUsed and nothing is written. On SQLite the row is queued for the writer thread and
// this call blocks until the batch it joined has been committed or has failed; on PostgreSQL the
// calling thread writes it through attempt.
bool Store::saveSubmission(const Submission &s, const QString &time, qint64 *id, QString *error, Fault *fault)
{
    QJsonObject address;
    for (const auto &[name, value] : s.address)
        address.insert(storable(name), storable(value));
    const QVariantList values = {storable(time),
                                 storable(s.formId),
                                 storable(s.subject),
                                 s.right,
                                 s.scored,
                                 QString::fromUtf8(QJsonDocument(questionsJson(s)).toJson(QJsonDocument::Compact)),
                                 QString::fromUtf8(QJsonDocument(address).toJson(QJsonDocument::Compact)),
                                 storable(s.recipients),
                                 s.serverKey ? QStringLiteral("server") : QStringLiteral("form"),
                                 s.quizId.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s.quizId),
                                 s.quizVersion,
                                 storable(s.accessCode),
                                 s.late ? 1 : 0};
    const QString codeHash = s.accessCodeHash;
    const QString quizId = s.quizId;
    const qint64 usedAt = QDateTime::currentSecsSinceEpoch();

    if (!postgres()) {
        // Handed to the writer thread, which commits it with the others
        // waiting; back here once that commit is synced.
        PendingRow row;
        row.values = values;
        row.quizId = quizId;
        row.codeHash = codeHash;
        row.usedAt = usedAt;
        if (!quizId.isEmpty())
            row.questions = questionsJson(s);
        row.quizVersion = s.quizVersion;
        row.right = s.right;
        {
            std::unique_lock lock(m_writeMutex);
            // The writer thread starts with the first queued submission, and the lock ensures only
            // one thread is started.
            if (!m_writer.joinable() && !m_writerStop)
                m_writer = std::thread([this] { runWriter(); });
            m_queue.push_back(&row);
            m_writeWake.notify_one();
            // Waits on this row's own done flag: notify_all wakes every waiter, and each goes back
            // to sleep until its own row is finished.
            m_written.wait(lock, [&row] { return row.done; });
        }
        if (fault)
            *fault = row.fault;
        if (!row.ok) {
            if (error)
                *error = row.error;
            return false;
        }
        if (id)
            *id = row.id;
        return true;
    }

    // One transaction: a failure before its commit leaves nothing behind,
    // so a lost connection may be opened anew and the row written again.
    bool codeTaken = false;
    const bool done = attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            if (!db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            QSqlQuery q(db);
            if (!codeHash.isEmpty()) {
                q.prepare(QString::fromLatin1(takeCode));
                q.addBindValue(usedAt);
                q.addBindValue(quizId);
                q.addBindValue(codeHash);
                if (!q.exec()) {
                    failure.error = q.lastError();
                    db.rollback();
                    return false;
                }
                // No row changed, so the code is no longer open. The op returns true so that
                // attempt neither reports a database fault nor retries, and codeTaken turns that
                // into CodeUsed below.
                if (q.numRowsAffected() != 1) {
                    q.finish();
                    db.rollback();
                    codeTaken = true;
                    return true;
                }
            }
            q.prepare(QString::fromLatin1(insertSubmission));
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec()) {
                failure.error = q.lastError();
                db.rollback();
                return false;
            }
            const qint64 newId = q.lastInsertId().toLongLong();
            q.finish();
            if (!codeHash.isEmpty()) {
                q.prepare(QString::fromLatin1(noteCodeSubmission));
                q.addBindValue(newId);
                q.addBindValue(quizId);
                q.addBindValue(codeHash);
                if (!q.exec()) {
                    failure.error = q.lastError();
                    db.rollback();
                    return false;
                }
                q.finish();
            }
            // Last before the commit: the version's sums, rows every
            // submission of the quiz locks, for as short as may be.
            if (!quizId.isEmpty() && !addSubmissionSums(q, {{quizId, s.quizVersion, s.right, questionsJson(s)}}, 1, &failure.error)) {
                db.rollback();
                return false;
            }
            if (!db.commit()) {
                // The commit may have happened without its answer arriving.
                failure.error = db.lastError();
                failure.repeatable = false;
                db.rollback();
                return false;
            }
            if (id)
                *id = newId;
            return true;
        },
        error, fault);
    if (done && codeTaken) {
        if (fault)
            *fault = Fault::CodeUsed;
        if (error)
            *error = QStringLiteral("Der Zugangscode wurde schon verwendet.");
        return false;
    }
    return done;
}

// The writer thread's loop. It takes the whole queue at once, so submissions that arrive meanwhile
// collect for the next batch. It writes the batch in one transaction, then marks every row done
// under the lock and wakes the waiting callers. It leaves only when stopped with nothing queued,
// and closes its own connection on the way out.
void Store::runWriter()
{
    for (;;) {
        std::vector<PendingRow *> rows;
        {
            std::unique_lock lock(m_writeMutex);
            m_writeWake.wait(lock, [this] { return m_writerStop || !m_queue.empty(); });
            if (m_queue.empty())
                break;
            rows.swap(m_queue);
        }
        writeRows(rows);
        {
            std::lock_guard lock(m_writeMutex);
            for (PendingRow *row : rows)
                row->done = true;
        }
        m_written.notify_all();
    }
    QSqlDatabase db = connection();
    db.close();
}

// Writes a batch in one SQLite transaction begun with BEGIN IMMEDIATE. A row whose code is already
// used is skipped and the others go on. If an insert or the sums fail, the batch is rolled back
// and each row is written again on its own: of three rows where the second breaks a constraint,
// the first and third are committed separately and only the second gets the error. Rows are marked
// ok only after the commit.
void Store::writeRows(const std::vector<PendingRow *> &rows)
{
    auto failAll = [&](const QSqlError &e, const QString &text) {
        for (PendingRow *row : rows) {
            row->ok = false;
            row->fault = faultOf(e);
            row->error = text.isEmpty() ? e.text() : text;
        }
    };
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        failAll(db.lastError(), QStringLiteral("Die Datenbank lässt sich nicht öffnen: %1").arg(db.lastError().text()));
        return;
    }
    QSqlQuery q(db);
    // The write lock from the start, so that a busy database is waited for
    // here (busy time-out) rather than failing at the first insert.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        failAll(q.lastError(), QString());
        return;
    }
    q.prepare(QString::fromLatin1(insertSubmission));
    QSqlQuery code(db);
    std::vector<PendingRow *> written;
    QList<SumsSource> sums;
    for (PendingRow *row : rows) {
        // Codes taken earlier in this transaction count as well, so of two rows in one batch with
        // the same code only the first is written.
        if (!row->codeHash.isEmpty()) {
            code.prepare(QString::fromLatin1(takeCode));
            code.addBindValue(row->usedAt);
            code.addBindValue(row->quizId);
            code.addBindValue(row->codeHash);
            if (!code.exec()) {
                const QSqlError e = code.lastError();
                code.finish();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                failAll(e, QString());
                return;
            }
            if (code.numRowsAffected() != 1) {
                // Taken by an earlier row or submission: this one is not written.
                row->ok = false;
                row->fault = Fault::CodeUsed;
                row->error = QStringLiteral("Der Zugangscode wurde schon verwendet.");
                continue;
            }
        }
        for (const QVariant &v : row->values)
            q.addBindValue(v);
        if (!q.exec()) {
            const QSqlError e = q.lastError();
            q.finish();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (rows.size() > 1) {
                // One row the database refuses must not take the others
                // with it: each on its own.
                for (PendingRow *single : rows)
                    writeRows({single});
            } else {
                failAll(e, QString());
            }
            return;
        }
        row->id = q.lastInsertId().toLongLong();
        q.finish();
        if (!row->quizId.isEmpty())
            sums.append({row->quizId, row->quizVersion, row->right, row->questions});
        if (!row->codeHash.isEmpty()) {
            code.prepare(QString::fromLatin1(noteCodeSubmission));
            code.addBindValue(row->id);
            code.addBindValue(row->quizId);
            code.addBindValue(row->codeHash);
            code.exec();
            code.finish();
        }
        written.push_back(row);
    }
    q.finish();
    // The published quizzes' rows of the batch add to their versions' sums
    // at once.
    QSqlQuery update(db);
    QSqlError sumsError;
    // The sums for every written row of the batch go in one call, in key order.
    if (!addSubmissionSums(update, sums, 1, &sumsError)) {
        update.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (rows.size() > 1) {
            for (PendingRow *single : rows)
                writeRows({single});
        } else {
            failAll(sumsError, QString());
        }
        return;
    }
    update.finish();
    QSqlQuery commit(db);
    // If COMMIT fails, every row of the batch gets the commit's error.
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        failAll(commit.lastError(), QString());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return;
    }
    for (PendingRow *row : written) {
        row->ok = true;
        row->fault = Fault::None;
    }
}

// Returns every submission, or only those of formId when it is not empty, ordered by id. On a
// database failure the list is empty and error is set.
QList<Store::Row> Store::submissions(const QString &formId, QString *error)
{
    QList<Row> rows;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            QString sql = QStringLiteral("SELECT %1 FROM submissions").arg(QLatin1String(rowColumns));
            if (!formId.isEmpty())
                sql += QStringLiteral(" WHERE form_id = ?");
            sql += QStringLiteral(" ORDER BY id");
            q.prepare(sql);
            if (!formId.isEmpty())
                q.addBindValue(formId);
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next()) {
                Row r;
                readRow(q, r);
                rows << r;
            }
            return true;
        },
        error, nullptr);
    return rows;
}

bool Store::issueCaptcha(const QString &formId, const QString &token, const QString &addressKey, const QString &code, qint64 now,
                         QString *error, Fault *fault)
{
    // Now and then, codes long past their time go.
    const bool sweep = ++m_issued % 200 == 1;
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (sweep) {
                q.prepare(QStringLiteral("DELETE FROM captchas WHERE issued_at < ?"));
                q.addBindValue(now - 7 * 24 * 3600);
                q.exec();
            }
            // Written again after a lost connection, a code is at worst
            // kept twice.
            q.prepare(QStringLiteral("INSERT INTO captchas (form_id, client_token, client_addr, code, issued_at) VALUES (?, ?, ?, ?, ?)"));
            q.addBindValue(storable(formId));
            q.addBindValue(addressColumn(token));
            q.addBindValue(addressColumn(addressKey));
            q.addBindValue(storable(code));
            q.addBindValue(now);
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, fault);
}

// Checks a typed captcha and uses up the code in the same step, so each picture allows one try.
// With a browser token, only that browser's newest code for the form is considered, used or not,
// and a used one gives Used. Without a token, up to 50 codes of the current or previous address
// key issued within the lifetime are candidates. A database failure gives Unavailable.
Store::CaptchaCheck Store::useCaptcha(const QString &formId, const QString &token, const QStringList &addressKeys, const QString &typed,
                                      qint64 now, int lifetimeSeconds)
{
    CaptchaCheck result = CaptchaCheck::Missing;
    const bool done = attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // With a cookie: the newest code of this browser for the form (a new
            // picture replaces the one before). Without: the codes that browsers
            // at this address were given for the form, newest first.
            if (!token.isEmpty()) {
                q.prepare(QStringLiteral("SELECT id, code, issued_at, used FROM captchas WHERE form_id = ? AND client_token = ?"
                                         " ORDER BY id DESC LIMIT 1"));
                q.addBindValue(storable(formId));
                q.addBindValue(addressColumn(token));
            } else {
                // client_addr <> '' leaves out the rows whose address migration 8 blanked, which
                // an empty key would otherwise match.
                const QString current = addressColumn(addressKeys.value(0));
                q.prepare(QStringLiteral("SELECT id, code, issued_at, used FROM captchas WHERE form_id = ? AND client_addr IN (?, ?)"
                                         " AND client_addr <> '' AND issued_at >= ? ORDER BY id DESC LIMIT 50"));
                q.addBindValue(storable(formId));
                q.addBindValue(current);
                q.addBindValue(addressKeys.size() > 1 ? addressColumn(addressKeys.at(1)) : current);
                q.addBindValue(now - lifetimeSeconds);
            }
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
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
            if (candidates.empty()) {
                result = CaptchaCheck::Missing;
                return true;
            }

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
                    // Counts positions where guess and code agree, with the code taken in upper
                    // case: the guess "AB3D" scores 3 against "AB3X" and 0 against "XYZ".
                    // stable_sort keeps newer codes first among equal scores.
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
            // Each candidate in turn is marked used only if it is still unused; the first that
            // changes a row is the one this try spends. If all were taken meanwhile, the result is
            // Used.
            for (const Candidate *c : order) {
                use.bindValue(0, c->id);
                if (!use.exec()) {
                    // Done or not: a second try could find the code used.
                    failure.error = use.lastError();
                    failure.repeatable = false;
                    return false;
                }
                if (use.numRowsAffected() == 1) {
                    chosen = c;
                    break;
                }
            }
            // The order of checks matters: no code left gives Used, an expired chosen code gives
            // Expired even when typed right, an empty entry gives Missing, and only then is the
            // code compared.
            if (!chosen)
                result = CaptchaCheck::Used;
            else if (chosen->issued + lifetimeSeconds < now)
                result = CaptchaCheck::Expired;
            else if (typed.trimmed().isEmpty())
                result = CaptchaCheck::Missing;
            else
                result = Captcha::matches(typed, chosen->code) ? CaptchaCheck::Right : CaptchaCheck::Wrong;
            return true;
        },
        nullptr, nullptr);
    return done ? result : CaptchaCheck::Unavailable;
}

// Records the first time a form was served a picture; on a repeated call, DO NOTHING keeps the
// earlier time.
bool Store::markCaptchaForm(const QString &formId, qint64 now, QString *error, Fault *fault)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO captcha_forms (form_id, first_served_at) VALUES (?, ?) ON CONFLICT (form_id) DO NOTHING"));
            q.addBindValue(storable(formId));
            q.addBindValue(now);
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, fault);
}

// Returns nullopt when the database could not be asked, so callers can tell that apart from a form
// that was never served.
std::optional<bool> Store::captchaServed(const QString &formId)
{
    bool served = false;
    const bool done = attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM captcha_forms WHERE form_id = ?"));
            q.addBindValue(storable(formId));
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            served = q.next();
            return true;
        },
        nullptr, nullptr);
    return done ? std::optional<bool>(served) : std::nullopt;
}

// Example: nowMs 125000 is slot 12, and the sum covers slots 7 to 12. Posts under the current and
// the previous address key add up, but a new post is counted under the current key only. Once
// perMinute posts are in the window, the result is false and nothing is counted.
bool Store::countPost(const QStringList &addressKeys, qint64 nowMs, int perMinute)
{
    // A minute in six slots of ten seconds, as RateLimiter counts it.
    const qint64 slot = nowMs / 10000;
    const QString key = addressColumn(addressKeys.value(0));
    const QString previous = addressKeys.size() > 1 ? addressColumn(addressKeys.at(1)) : key;
    const bool sweep = ++postsCounted % 1000 == 1;
    bool allowed = true;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (sweep) {
                q.prepare(QStringLiteral("DELETE FROM post_counts WHERE slot <= ?"));
                q.addBindValue(slot - 6);
                q.exec();
            }
            q.prepare(QStringLiteral("SELECT COALESCE(SUM(count), 0) FROM post_counts WHERE address IN (?, ?) AND slot > ?"));
            q.addBindValue(key);
            q.addBindValue(previous);
            q.addBindValue(slot - 6);
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            if (q.next() && q.value(0).toLongLong() >= perMinute) {
                allowed = false;
                return true;
            }
            q.finish();
            // The increment may have been applied without its answer arriving, so it is not
            // repeated.
            q.prepare(QStringLiteral("INSERT INTO post_counts (address, slot, count) VALUES (?, ?, 1)"
                                     " ON CONFLICT (address, slot) DO UPDATE SET count = post_counts.count + 1"));
            q.addBindValue(key);
            q.addBindValue(slot);
            if (!q.exec()) {
                failure.error = q.lastError();
                failure.repeatable = false;
                return false;
            }
            return true;
        },
        nullptr, nullptr);
    // A database that cannot count lets the post through; storing it
    // decides what the participant is told.
    return allowed;
}

// An empty nextAtMs stores NULL, which no longer satisfies takeDueMail's mail_next_at <= ?
// condition.
bool Store::setMailState(qint64 id, const QString &state, const QString &detail, std::optional<qint64> nextAtMs, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE submissions SET mail_state = ?, mail_detail = ?, mail_next_at = ? WHERE id = ?"));
            q.addBindValue(state);
            // mail_detail is NOT NULL; a null QString would be bound as NULL.
            q.addBindValue(storable(detail));
            q.addBindValue(nextAtMs ? QVariant(mailStamp(*nextAtMs)) : QVariant(QMetaType::fromType<QString>()));
            q.addBindValue(id);
            if (!q.exec()) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Takes the earliest-due mail whose state is queued or sending, for leaseMs: its state becomes
// sending, its next time becomes now plus the lease, and its attempt count goes up by one. Because
// sending rows are selected too, a mail whose sender vanished becomes due again when the lease
// ends. The update changes the row only if state and next time are still as read; otherwise
// another process got there first and the result is Lost. None also covers a database failure.
Store::TakeMail Store::takeDueMail(qint64 nowMs, qint64 leaseMs, DueMail *mail)
{
    const bool pg = postgres();
    const QString select = QStringLiteral(
        "SELECT id, created_at, form_id, subject, right_count, scored_count, questions, address, recipients,"
        " mail_attempts, mail_state, mail_next_at FROM submissions"
        " WHERE mail_state IN ('queued', 'sending') AND mail_next_at <= ? ORDER BY mail_next_at LIMIT 1");
    TakeMail outcome = TakeMail::None;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            // On PostgreSQL the row lock makes the other processes skip the mail;
            // on SQLite the update succeeds only for the process that still finds
            // it as it was read.
            if (pg && !db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            QSqlQuery q(db);
            q.prepare(pg ? select + QStringLiteral(" FOR UPDATE SKIP LOCKED") : select);
            q.addBindValue(mailStamp(nowMs));
            if (!q.exec()) {
                failure.error = q.lastError();
                if (pg)
                    db.rollback();
                return false;
            }
            if (!q.next()) {
                q.finish();
                if (pg)
                    db.rollback();
                outcome = TakeMail::None;
                return true;
            }
            DueMail m;
            readResult(q, m);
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
            if (!take.exec()) {
                failure.error = take.lastError();
                failure.repeatable = !pg;
                if (pg)
                    db.rollback();
                return false;
            }
            const bool taken = take.numRowsAffected() == 1;
            if (pg && !(taken ? db.commit() : db.rollback())) {
                // Taken or not, the lease runs out and the mail is taken again.
                failure.error = db.lastError();
                failure.repeatable = false;
                return false;
            }
            outcome = taken ? TakeMail::Taken : TakeMail::Lost;
            if (taken)
                *mail = std::move(m);
            return true;
        },
        nullptr, nullptr);
    return outcome;
}

// Counts one mail per lowercased recipient in the current minute, as long as each stays below
// perHour over the last 60 minute slots. It is all or none: when one recipient is at the limit,
// the counts already made for earlier ones are taken back and reserved becomes false. It runs on
// the connection directly, not through attempt, so nothing is retried. Every 500th call in the
// process also clears slots more than an hour old.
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
        // On PostgreSQL the advisory lock, held until the commit, makes reservations for the same
        // recipient wait for each other across processes, so two of them cannot both pass the
        // check for the last free place.
        if (ok && postgres) {
            q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"));
            q.addBindValue(r);
            ok = q.exec();
        }
        bool counted = false;
        if (ok) {
            // The SELECT yields its one row only while the recipient's count over slots after slot
            // − 60 is below perHour, so the insert or increment affects one row only then and none
            // at the limit. Example: perHour 3 with counts 2 and 1 in the last hour gives no new
            // count. The CASTs give the bound values the columns' types.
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

// Adds the submission to the digest of each lowercased recipient and marks it deferred, all in one
// transaction. An entry takes the due time of the recipient's earliest pending digest entry, so
// deferred mails go out together; only a recipient with nothing pending gets now plus
// digestAfterMs.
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

// Takes the digest of the recipient whose entry is due earliest. A random taker of 128 bits,
// written as 32 hex digits to fit the taker column, marks the entries this call takes: up to
// maxEntries, in submission order, set to sending until the lease ends, with their attempts
// counted up. The outer conditions repeat the inner ones, so an entry another process took in
// between is not taken again. Lost means nothing could be taken; None means a database failure or
// nothing due.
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
        // The digest's attempt is the highest attempt among its entries.
        d.attempt = qMax(d.attempt, m.attempt);
        d.entries << m;
    }
    q.finish();
    // remaining counts the recipient's entries still deferred, which this digest does not include.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM mail_digests WHERE recipient = ? AND state = 'deferred'"));
    q.addBindValue(d.recipient);
    if (q.exec() && q.next())
        d.remaining = q.value(0).toInt();
    *digest = std::move(d);
    return TakeMail::Taken;
}

// Ends a taken digest by its taker. With retryAtMs the entries go back to deferred with that due
// time, and their submissions only get the detail; otherwise the entries take state. A submission
// sent to two recipients thus stays deferred until both digests are finished.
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
        // A null detail would be bound as NULL into a NOT NULL column, so the empty string is
        // stored instead.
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
