#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct Submission;

// Everything the server keeps, behind one class: the submissions with the
// state of their mails, the issued captcha codes and the schema with its migrations. The SQL is written for
// every driver alike; only the identity column and the connection set-up
// differ by driver (see dialect()). Each thread gets its own connection, as
// QtSql requires; a PostgreSQL connection that was lost is opened again on
// its next use, no sooner than a back-off after a failed attempt.
//
// A submission is acknowledged only once it is on disk. On SQLite
// (synchronous=FULL) one writer thread stores every submission: it takes
// all that wait, writes them in one transaction and wakes their requests
// after the one sync of its commit. On PostgreSQL each request commits its
// own, with synchronous commit.
class QSqlQuery;

class Store
{
public:
    struct Options
    {
        QString driver = QStringLiteral("QSQLITE"); // or "QPSQL"
        QString databaseName;                       // sqlite: the file
        QString host;
        int port = 0;
        QString user;
        QString password;
        // sqlite only: false commits with synchronous=NORMAL, which a power
        // cut can undo; for measuring what durability costs, never in use.
        bool durable = true;
    };

    // Why a write failed: the database is unreachable or failing (try
    // again later), or it refused what was written.
    // CodeUsed: the submission's access code was taken by another one first.
    enum class Fault { None, Unavailable, Refused, CodeUsed };

    // One stored submission, as the results export reads it.
    // A stored submission as the results and the mails show it.
    struct Result
    {
        qint64 id = 0;
        QString time; // ISO 8601, UTC
        QString formId;
        QString subject;
        int right = 0;
        int scored = 0;
        QJsonArray questions; // {"type","text","answers","right"}
        QJsonObject address;
        QString keySource = QStringLiteral("form"); // "server": scored with a published quiz's stored key
        QString quizId;                             // the published quiz, if any
        int quizVersion = 0;
        QString accessCode;
        bool late = false; // sent after the time limit and its grace
    };
    struct Row : Result
    {
        QString mailState;
        QString mailDetail; // the mail server's answer, the refused recipients
    };

    enum class CaptchaCheck { Right, Wrong, Missing, Expired, Used, Unavailable };

    // A result mail that is due, with what its message is made of.
    struct DueMail : Result
    {
        QString recipients;
        int attempt = 0; // this one, counted from 1
    };
    enum class TakeMail { None, Lost, Taken };
    // The deferred results of one recipient, sent together as one mail.
    struct Digest
    {
        QString recipient; // lower case
        QString taker;     // marks the entries this process took
        int attempt = 0;   // the most tries any entry had, this one included
        QList<DueMail> entries; // without questions; oldest first
        int remaining = 0; // deferred entries of the recipient not taken this time
    };

    explicit Store(Options options);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens the database and brings its schema up to the newest version.
    bool open(QString *error);
    // The folder of the SQLite database: made 0700 when it is missing;
    // false with a German message when it is no folder or others may
    // write to it.
    static bool prepareFolder(const QString &path, QString *error);
    int schemaVersion();
    static int newestSchemaVersion();

    // Stores an accepted submission and returns once it is committed to
    // disk; mail_state starts as "none" for the mail step to pick up. A NUL
    // of a text is kept as U+FFFD, as PostgreSQL holds none. A submission
    // with an access code takes the code in the same transaction; when it
    // was taken already, nothing is stored (Fault::CodeUsed).
    bool saveSubmission(const Submission &s, const QString &time, qint64 *id, QString *error, Fault *fault = nullptr);
    QList<Row> submissions(const QString &formId, QString *error);

    // Keeps code for the form id and the browser's token (its cookie) or,
    // for a browser that sends no cookie, its address; addressKey is the
    // address as a salted hash, never the address itself.
    bool issueCaptcha(const QString &formId, const QString &token, const QString &addressKey, const QString &code, qint64 now,
                      QString *error, Fault *fault = nullptr);
    // One try: the code issued for this form id and token is used up, right
    // or wrong. Without a token the codes issued to the address are tried:
    // a right guess uses up its code, a wrong one the unused code most like
    // it, so that each issued code allows one guess.
    // addressKeys: the address's hashes under the salts its codes may have
    // been issued with.
    CaptchaCheck useCaptcha(const QString &formId, const QString &token, const QStringList &addressKeys, const QString &typed, qint64 now,
                            int lifetimeSeconds);

    // One post from an address at nowMs counted for every server process on
    // the database; false (and not counted) when the address sent perMinute
    // in the last minute. addressKeys: its salted hashes, the current salt's
    // first (counted under it), then the one before.
    bool countPost(const QStringList &addressKeys, qint64 nowMs, int perMinute);

    // The mail of submission id: its state ("none", "refused", "queued",
    // "sending", "sent", "failed", see MailQueue), the detail shown with it
    // and when it is due next (none: never).
    bool setMailState(qint64 id, const QString &state, const QString &detail, std::optional<qint64> nextAtMs, QString *error);
    // Takes the mail due first at nowMs for this process until nowMs +
    // leaseMs ("sending", one more attempt). Lost: another process took it
    // first; None: nothing is due or the database failed.
    TakeMail takeDueMail(qint64 nowMs, qint64 leaseMs, DueMail *mail);

    // Result mails per recipient and hour: counts one mail to each of the
    // recipients at nowMs when none of them has had perHour in the last
    // hour (*reserved true); else counts none (*reserved false). False
    // only when the database fails.
    bool reserveMail(const QStringList &recipients, qint64 nowMs, int perHour, bool *reserved, QString *error);
    // The mail of submission id goes out with the digest of each of its
    // recipients: the digest still to come, or a new one due digestAfterMs
    // from now. The submission's mail state becomes "deferred".
    bool deferMail(qint64 id, const QStringList &recipients, qint64 nowMs, qint64 digestAfterMs, const QString &detail,
                   QString *error);
    // Takes up to maxEntries entries of the recipient whose digest is due
    // first, for this process until nowMs + leaseMs.
    TakeMail takeDueDigest(qint64 nowMs, qint64 leaseMs, int maxEntries, Digest *digest);
    // The outcome of a digest: its entries "sent", "failed" or "refused"
    // (and so their submissions, once all their digests are done), or
    // deferred again until retryAtMs.
    bool finishDigest(const QString &taker, const QString &state, const QString &detail, std::optional<qint64> retryAtMs,
                      QString *error);

    // Marks that form id was served a captcha picture; from then on its
    // posts need a code (captcha "auto").
    bool markCaptchaForm(const QString &formId, qint64 now, QString *error, Fault *fault = nullptr);
    // Whether the form id was ever served a picture; empty when the
    // database fails.
    std::optional<bool> captchaServed(const QString &formId);

    // Teacher accounts. Passwords arrive here as libsodium hashes only.
    struct User
    {
        qint64 id = 0;
        QString name;
        QString passwordHash;
        bool admin = false;
        qint64 createdAt = 0;
    };
    enum class Outcome { Done, Missing, Exists, Failed };
    Outcome addUser(const QString &name, const QString &passwordHash, bool admin, qint64 now, QString *error);
    Outcome setPassword(const QString &name, const QString &passwordHash, QString *error);
    // Removes the user and their sessions; their quizzes and results stay.
    Outcome removeUser(const QString &name, QString *error);
    QList<User> users(QString *error);
    // Missing also when the database fails (*error then says so).
    Outcome user(const QString &name, User *user, QString *error);

    // Failed logins and the locks they cause, for every server process on
    // the database. The subject is "user:NAME" or "address:HASH" (the
    // client address as a salted hash).
    bool loginLockedUntil(const QStringList &subjects, qint64 now, qint64 *until, QString *error);
    // Counts one failure of each subject; a subject with maxFailures in the
    // window before now is locked until now + lockSeconds.
    bool addLoginFailure(const QStringList &subjects, qint64 now, qint64 windowSeconds, int maxFailures, qint64 lockSeconds,
                         QString *error);
    bool clearLoginFailures(const QString &subject, QString *error);

    // Sessions by the SHA-256 of their bearer token.
    bool addSession(const QString &tokenHash, qint64 userId, qint64 expiresAt, QString *error);
    // The session's user while it has not expired; Missing otherwise.
    Outcome session(const QString &tokenHash, qint64 now, User *user, QString *error);
    bool removeSession(const QString &tokenHash, QString *error);

    // A published quiz: its newest version and its access rules (seconds
    // since 1970; 0: not set).
    struct Published
    {
        QString id;
        qint64 ownerId = 0;
        QString ownerName;
        QString formId;
        QString title;
        int version = 0;
        qint64 publishedAt = 0;
        qint64 openFrom = 0;
        qint64 openUntil = 0;
        int minutes = 0;
        bool codesRequired = false;
        qint64 withdrawnAt = 0;
        int retentionDays = 0; // submissions kept so long; 0: the server's default
        int submissions = 0;
        int codesOpen = 0;
    };
    // Stores a new quiz (version 1) or, when q.id exists, its next version
    // with the rules of q (q.version is set). codeHashes, when not null,
    // replace the quiz's unused codes (which are withdrawn).
    Outcome publish(Published &q, const QByteArray &project, const QStringList *codeHashes, qint64 now, QString *error,
                    Fault *fault = nullptr);
    Outcome published(const QString &id, Published *q, QString *error);
    Outcome publishedByFormId(const QString &formId, Published *q, QString *error);
    // The quizzes of owner, or of everyone when owner is 0, newest first.
    QList<Published> publishedQuizzes(qint64 owner, QString *error);
    Outcome projectVersion(const QString &id, int version, QByteArray *project, QString *error);
    Outcome withdraw(const QString &id, qint64 now, QString *error);
    enum class CodeState { Unknown, Open, Used, Withdrawn, Unavailable };
    CodeState accessCode(const QString &quizId, const QString &codeHash);
    // The time the code first opened its quiz's page: now on its first
    // call, the same on every later one; 0 when the database fails.
    qint64 openAccessCode(const QString &quizId, const QString &codeHash, qint64 now);

    // The audit log of the results area: who did what when, to how many;
    // never the content. userName empty: everyone's, newest first.
    struct AuditEntry
    {
        qint64 at = 0;
        QString userName;
        QString action;
        QString detail;
        int count = 0;
    };
    bool audit(const QString &userName, const QString &action, const QString &detail, int count, qint64 now, QString *error);
    QList<AuditEntry> auditLog(const QString &userName, int limit, QString *error);

    // The results area's lists and submissions (resultsstore.cpp).
    // A published quiz with its submissions counted and their average
    // percentage (none without a scored submission).
    struct QuizOverview
    {
        Published quiz;
        int submissions = 0;
        std::optional<double> averagePercent;
    };
    // The quizzes of owner, or of everyone when owner is 0, newest first.
    QList<QuizOverview> quizOverview(qint64 owner, QString *error);
    // One page of a quiz's submissions, filtered and sorted in the database.
    struct ResultsQuery
    {
        enum class Order { Time, Name, Score };
        QString quizId;
        int version = 0; // 0: every version
        QString from;    // created_at bounds (ISO 8601 UTC), from inclusive,
        QString until;   // until exclusive; empty: open
        Order order = Order::Time;
        bool descending = true;
        int offset = 0;
        int limit = 50;
    };
    // The rows come without their questions; total counts every match.
    bool resultsPage(const ResultsQuery &query, QList<Result> *rows, int *total, QString *error);
    // One submission of a quiz with its questions; Missing when the id
    // belongs to no submission of that quiz.
    Outcome quizSubmission(const QString &quizId, qint64 id, Row *row, QString *error);
    // Every submission of a quiz, oldest first, as the results export reads them.
    QList<Row> quizSubmissions(const QString &quizId, QString *error);

    // The statistics and regrading (statisticsstore.cpp).

    // The versions of a quiz that have submissions, oldest first, each
    // with its number of submissions.
    bool submissionVersions(const QString &quizId, QList<QPair<int, int>> *versions, QString *error);
    // Sums over the submissions of one version, each computed in the
    // database. Per scored question: n, Σx, Σy, Σxy, Σx², Σy² of its mark x
    // (0 or 1) and the rest of the score y (right minus x).
    struct QuestionSums
    {
        int question = 0;
        qint64 n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    };
    struct AnswerCount
    {
        QString answer; // one of the spellings counted together
        int count = 0;
    };
    struct VersionSums
    {
        int submissions = 0;
        QList<QuestionSums> questions;            // scored questions only
        QHash<int, QHash<QString, int>> chosen;   // per choice question: option text → times chosen
        QHash<int, QList<AnswerCount>> wrongTyped; // per free-text question: the most frequent other answers
        QList<QPair<int, int>> scores;            // right → submissions, by right
    };
    // choiceQuestions: the questions whose chosen options are counted;
    // typedExpected: per free-text question the normalised expected
    // answers, of which the top answers not among them are counted.
    bool versionSums(const QString &quizId, int version, const QList<int> &choiceQuestions,
                     const QHash<int, QStringList> &typedExpected, int top, VersionSums *sums, QString *error);
    // Every submission of a quiz (of one version; 0: of all), oldest first,
    // read one at a time; each returns false to stop.
    bool eachSubmission(const QString &quizId, int version, const std::function<bool(const Row &)> &each, QString *error);
    // Which of the address fields named occur in a quiz's submissions.
    bool usedAddressFields(const QString &quizId, const QStringList &names, QStringList *used, QString *error);
    // Scores the submissions of version from again: rescore changes a
    // submission's questions, right and scored; each is then stored as a
    // submission of version to, all in one transaction. *count: how many.
    bool regrade(const QString &quizId, int from, int to, const std::function<void(Result &)> &rescore, int *count, QString *error);

    // Retention, deletion and information for data protection (privacystore.cpp).

    // What a published quiz's submission adds to its version's running
    // sums (sign 1) or takes from them (sign -1), written with q in the
    // caller's transaction.
    struct SumsSource
    {
        QString quizId;
        int version = 0;
        int right = 0;
        QJsonArray questions;
    };
    static bool addSubmissionSums(QSqlQuery &q, const QList<SumsSource> &submissions, int sign, QSqlError *error);
    // Takes these submissions out of their versions' sums; every path that
    // deletes submissions calls it in the same transaction, before the
    // rows go.
    static bool removeSubmissionSums(QSqlQuery &q, const QList<qint64> &ids);
    // How an answer is counted: a chosen option by its text, a typed answer
    // as scoring compares it; bounded, so that it fits every index.
    static QString answerKey(const QString &answer, bool choice);
    // Deletes the submissions and everything kept with them (their mail
    // digest entries; their access codes stay used but no longer name
    // them), all in one transaction. *deleted: how many existed.
    bool deleteSubmissions(const QList<qint64> &ids, int *deleted, QString *error);
    // The ids of every submission of a published quiz.
    bool quizSubmissionIds(const QString &quizId, QList<qint64> *ids, QString *error);
    // One submission without its questions; Missing when there is none.
    Outcome submissionSummary(qint64 id, Result *r, QString *error);
    // The quiz's retention period in days; 0: the server's default.
    Outcome setRetention(const QString &quizId, int days, QString *error);
    // The time of the quiz's oldest submission (ISO 8601, UTC); empty when it has none.
    bool oldestSubmission(const QString &quizId, QString *time, QString *error);
    // What one retention run deleted: per quiz (quizId empty: the classic
    // forms without a published quiz).
    struct Expired
    {
        QString quizId;
        QString title;
        int deleted = 0;
    };
    // Deletes every submission older than its quiz's period (classic forms:
    // defaultDays) at now, and writes one audit line as "(system)" for each
    // quiz with deletions.
    bool deleteExpired(qint64 now, int defaultDays, QList<Expired> *done, QString *error);
    // The submissions that name one participant: the search matches an
    // access code, the e-mail address, the surname, the first name or both
    // names (either order), ignoring case and extra spaces. ownerId: only
    // the submissions of that teacher's quizzes; 0: all, classic forms too.
    QList<Result> participantSubmissions(const QString &search, qint64 ownerId, QString *error);
    // The submissions of one teacher's published quizzes (all of them when
    // formId is empty), oldest first.
    QList<Row> ownerSubmissions(qint64 ownerId, const QString &formId, QString *error);
    // Forgets the hashed client addresses kept for the captcha, the post
    // limit and the login lock once they are older than maxAgeSeconds.
    bool forgetAddresses(qint64 now, qint64 nowMs, qint64 maxAgeSeconds, QString *error);
    // One page of the audit log, newest first; userName empty: everyone's.
    QList<AuditEntry> auditPage(const QString &userName, int offset, int limit, int *total, QString *error);

    // The JSON of a submission's questions, as stored and exported.
    static QJsonArray questionsJson(const Submission &s);

    // The columns of a published quiz (quizzes q joined with users u), in
    // the order readQuiz() takes them.
    static const char *const quizColumns;
    static void readQuiz(const QSqlQuery &q, Published &p);
    // The columns of a whole stored submission, in the order readRow()
    // takes them.
    static const char *const rowColumns;
    static void readRow(const QSqlQuery &q, Row &r);
    // SQL helpers of the store's files: prepares sql, binds values in order and runs it.
    static bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values);
    // "?, ?, ?" for an IN list of n values.
    static QString placeholders(qsizetype n);

    // This thread's connection, opened when it is not; tests read the
    // tables through it.
    QSqlDatabase connection();

private:
    struct Failure
    {
        QString text;
        QSqlError error;
        bool repeatable = true; // nothing may have been committed
    };
    struct PendingRow;

    bool migrate(QString *error);
    QString dialect(const QString &sql) const;
    bool postgres() const;
    bool openConnection(QSqlDatabase &db);
    // Runs op on this thread's connection. When it fails because the
    // connection was lost and nothing may have been committed, it runs once
    // more on a new connection. False with the message and the fault.
    bool attempt(const std::function<bool(QSqlDatabase &, Failure &)> &op, QString *error, Fault *fault);
    // One row of a query: Done after read() took it, Missing without a row.
    Outcome lookUp(const QString &sql, const QVariantList &values, const std::function<void(const QSqlQuery &)> &read,
                   QString *error);
    // The published quiz whose column (id or form_id) holds the value.
    Outcome publishedWhere(const char *column, const QString &value, Published *p, QString *error);
    Fault faultOf(const QSqlError &error) const;
    void writeRows(const std::vector<PendingRow *> &rows);
    void runWriter();

    Options m_options;
    int m_id;
    QString m_prefix;
    QMutex m_mutex;
    QStringList m_connections;
    std::atomic<int> m_issued{0};
    // Back-off of reconnecting, shared by the threads.
    qint64 m_retryAtMs = 0;
    int m_connectFailures = 0;
    // The SQLite writer and the rows waiting for it.
    std::mutex m_writeMutex;
    std::condition_variable m_writeWake;
    std::condition_variable m_written;
    std::vector<PendingRow *> m_queue;
    std::thread m_writer;
    bool m_writerStop = false;
};
