// The store's part for teacher accounts, their sessions and the quizzes
// they publish. Passwords, tokens and access codes arrive here as hashes.

#include "store.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// A name or title as every database holds it (PostgreSQL refuses a NUL).
QString text(const QString &s)
{
    // A null string becomes an empty one, so the column gets empty text rather than a null value.
    // Each NUL character becomes U+FFFD one for one, so a name with a NUL inside keeps its length.
    QString out = s.isNull() ? QStringLiteral("") : s;
    out.replace(QChar(0), QChar::ReplacementCharacter);
    return out;
}


} // namespace

// Thirteen columns that readQuiz reads by position 0 to 12; publishedQuizzes appends its two
// counts at 13 and 14. Every query using this must alias quizzes as q and left-join users as u.
// COALESCE then gives an empty owner name when no user row matches the quiz's owner_id.
const char *const Store::quizColumns = "q.id, q.owner_id, COALESCE(u.name, ''), q.form_id, q.title, q.version, q.published_at,"
                                       " q.open_from, q.open_until, q.minutes, q.codes_required, q.withdrawn_at, q.retention_days";

// Copies the current row into p by column position, so any change to quizColumns must move these
// indexes with it. Any nonzero codes_required counts as true. submissions and codesOpen are left
// as p had them.
void Store::readQuiz(const QSqlQuery &q, Published &p)
{
    p.id = q.value(0).toString();
    p.ownerId = q.value(1).toLongLong();
    p.ownerName = q.value(2).toString();
    p.formId = q.value(3).toString();
    p.title = q.value(4).toString();
    p.version = q.value(5).toInt();
    p.publishedAt = q.value(6).toLongLong();
    p.openFrom = q.value(7).toLongLong();
    p.openUntil = q.value(8).toLongLong();
    p.minutes = q.value(9).toInt();
    p.codesRequired = q.value(10).toInt() != 0;
    p.withdrawnAt = q.value(11).toLongLong();
    p.retentionDays = q.value(12).toInt();
}

// Prepares sql and binds values by position in list order, so the list must hold one value per ?
// mark, in the same order. False on a failed prepare or exec; the caller then reads the reason
// from q.lastError().
bool Store::exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// Builds n comma-separated marks for an IN list: n = 3 gives "?, ?, ?" and n = 0 gives an empty
// string.
QString Store::placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

// Runs one query through attempt and hands only the first row, if there is one, to read. The
// result is Done when a row was read, Missing when the query ran but returned nothing, and Failed
// when attempt did not succeed; error is passed on to attempt.
Store::Outcome Store::lookUp(const QString &sql, const QVariantList &values, const std::function<void(const QSqlQuery &)> &read,
                             QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, sql, values)) {
                failure.error = q.lastError();
                return false;
            }
            // Set only after the query has run, so a run that fails at exec leaves Failed in
            // place.
            outcome = Outcome::Missing;
            if (q.next()) {
                read(q);
                outcome = Outcome::Done;
            }
            return true;
        },
        error, nullptr);
    return outcome;
}

// A second user with the same name gets Exists rather than an error. The lookup and the insert
// both use the cleaned name, so the check compares the same text that is stored. admin is stored
// as 1 or 0.
Store::Outcome Store::addUser(const QString &name, const QString &passwordHash, bool admin, qint64 now, QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("SELECT id FROM users WHERE name = ?"), {text(name)})) {
                failure.error = q.lastError();
                return false;
            }
            if (q.next()) {
                outcome = Outcome::Exists;
                return true;
            }
            if (!exec(q, QStringLiteral("INSERT INTO users (name, password_hash, admin, created_at) VALUES (?, ?, ?, ?)"),
                      {text(name), passwordHash, admin ? 1 : 0, now})) {
                failure.error = q.lastError();
                return false;
            }
            outcome = Outcome::Done;
            return true;
        },
        error, nullptr);
    return outcome;
}

// Replaces the named user's hash inside one transaction. The result is Missing when no row
// matched; then no session is touched, and the empty transaction is still committed.
Store::Outcome Store::setPassword(const QString &name, const QString &passwordHash, QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            if (!exec(q, QStringLiteral("UPDATE users SET password_hash = ? WHERE name = ?"), {passwordHash, text(name)})) {
                failure.error = q.lastError();
                db.rollback();
                return false;
            }
            // Exactly one changed row means the user exists; the sessions are deleted only in that
            // case.
            outcome = q.numRowsAffected() == 1 ? Outcome::Done : Outcome::Missing;
            // A new password ends the sessions of the old one.
            if (outcome == Outcome::Done &&
                !exec(q, QStringLiteral("DELETE FROM sessions WHERE user_id IN (SELECT id FROM users WHERE name = ?)"), {text(name)})) {
                failure.error = q.lastError();
                db.rollback();
                return false;
            }
            // A failed commit may or may not have reached the database, so unlike the failures
            // before it, it is not marked repeatable.
            if (!db.commit()) {
                failure.error = db.lastError();
                failure.repeatable = false;
                return false;
            }
            return true;
        },
        error, nullptr);
    return outcome;
}

// Deletes the user's sessions first and then the user row, in one transaction, so no session is
// left pointing at a removed user.
Store::Outcome Store::removeUser(const QString &name, QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            if (!exec(q, QStringLiteral("DELETE FROM sessions WHERE user_id IN (SELECT id FROM users WHERE name = ?)"), {text(name)}) ||
                !exec(q, QStringLiteral("DELETE FROM users WHERE name = ?"), {text(name)})) {
                failure.error = q.lastError();
                db.rollback();
                return false;
            }
            // q last ran the users delete, so this counts user rows: Missing when no such name
            // existed. The sessions delete before it, which then removed nothing, is committed
            // either way.
            outcome = q.numRowsAffected() == 1 ? Outcome::Done : Outcome::Missing;
            if (!db.commit()) {
                failure.error = db.lastError();
                failure.repeatable = false;
                return false;
            }
            return true;
        },
        error, nullptr);
    return outcome;
}

// Lists every user in name order and leaves passwordHash empty, even though the query selects it,
// so listings carry no hash. Clearing the list first means each run of the lambda starts from an
// empty list.
QList<Store::User> Store::users(QString *error)
{
    QList<User> list;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            list.clear();
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT id, name, password_hash, admin, created_at FROM users ORDER BY name"))) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next())
                list << User{q.value(0).toLongLong(), q.value(1).toString(), QString(), q.value(3).toInt() != 0, q.value(4).toLongLong()};
            return true;
        },
        error, nullptr);
    return list;
}

// The only lookup in this file that fills passwordHash, as a login check needs it. *user is
// written only when the result is Done.
Store::Outcome Store::user(const QString &name, User *user, QString *error)
{
    return lookUp(QStringLiteral("SELECT id, name, password_hash, admin, created_at FROM users WHERE name = ?"), {text(name)},
                  [user](const QSqlQuery &q) {
                      *user = User{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0,
                                   q.value(4).toLongLong()};
                  },
                  error);
}

// Sets until to the latest locked_until among the subjects whose lock is still in force, or leaves
// 0 when none is. Example: locks ending at 100 and 250 with now 50 give 250; with now 300 they
// give 0. Subjects are cut to 128 characters, as in the two methods below, so all three reach the
// same rows.
bool Store::loginLockedUntil(const QStringList &subjects, qint64 now, qint64 *until, QString *error)
{
    *until = 0;
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            for (const QString &subject : subjects) {
                if (!exec(q, QStringLiteral("SELECT locked_until FROM login_locks WHERE subject = ? AND locked_until > ?"),
                          {text(subject).left(128), now})) {
                    failure.error = q.lastError();
                    return false;
                }
                if (q.next())
                    *until = qMax(*until, q.value(0).toLongLong());
            }
            return true;
        },
        error, nullptr);
}

// Records one failed login for each subject in one transaction and locks any subject that reaches
// maxFailures within the last windowSeconds. Example: with maxFailures 5, windowSeconds 900 and
// lockSeconds 600, the fifth failure within 900 seconds sets locked_until to now + 600 and deletes
// that subject's failures, so counting starts again from zero. Expired locks are removed at the
// start of each call.
bool Store::addLoginFailure(const QStringList &subjects, qint64 now, qint64 windowSeconds, int maxFailures, qint64 lockSeconds,
                            QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            auto fail = [&] {
                failure.error = q.lastError();
                db.rollback();
                return false;
            };
            // What is past the window counts no more.
            if (!exec(q, QStringLiteral("DELETE FROM login_failures WHERE failed_at <= ?"), {now - windowSeconds}) ||
                !exec(q, QStringLiteral("DELETE FROM login_locks WHERE locked_until <= ?"), {now}))
                return fail();
            for (const QString &s : subjects) {
                const QString subject = text(s).left(128);
                if (!exec(q, QStringLiteral("INSERT INTO login_failures (subject, failed_at) VALUES (?, ?)"), {subject, now}) ||
                    !exec(q, QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE subject = ? AND failed_at > ?"),
                          {subject, now - windowSeconds}) ||
                    !q.next())
                    return fail();
                // The count includes the failure just inserted. It is copied out before finish()
                // releases the result, so q can run the next statement.
                const int count = q.value(0).toInt();
                q.finish();
                // Below the limit, the failure just waits in the table for later counts.
                if (count < maxFailures)
                    continue;
                // Locked from now on; the failures that caused it are spent.
                if (!exec(q, QStringLiteral("DELETE FROM login_locks WHERE subject = ?"), {subject}) ||
                    !exec(q, QStringLiteral("INSERT INTO login_locks (subject, locked_until) VALUES (?, ?)"), {subject, now + lockSeconds}) ||
                    !exec(q, QStringLiteral("DELETE FROM login_failures WHERE subject = ?"), {subject}))
                    return fail();
            }
            if (!db.commit()) {
                failure.error = db.lastError();
                failure.repeatable = false;
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Removes only the subject's failures. A lock already in login_locks stays until its time runs
// out, and loginLockedUntil still reports it.
bool Store::clearLoginFailures(const QString &subject, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("DELETE FROM login_failures WHERE subject = ?"), {text(subject).left(128)})) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Stores a session under the token's hash. First it deletes every session whose expires_at is at
// or before expiresAt minus 86400 seconds; for example, a new session expiring at 200000 removes
// those up to 113600. The two statements run without a transaction.
bool Store::addSession(const QString &tokenHash, qint64 userId, qint64 expiresAt, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            // Expired sessions go as new ones come.
            if (!exec(q, QStringLiteral("DELETE FROM sessions WHERE expires_at <= ?"), {expiresAt - 2 * 12 * 3600}) ||
                !exec(q, QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)"),
                      {tokenHash, userId, expiresAt})) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Finds the user of a session that is still valid. expires_at must lie strictly after now, so a
// session expiring exactly at now is Missing. The returned user has no hash.
Store::Outcome Store::session(const QString &tokenHash, qint64 now, User *user, QString *error)
{
    return lookUp(QStringLiteral("SELECT u.id, u.name, u.admin, u.created_at FROM sessions s JOIN users u ON u.id = s.user_id"
                                 " WHERE s.token_hash = ? AND s.expires_at > ?"),
                  {tokenHash, now},
                  [user](const QSqlQuery &q) {
                      *user = User{q.value(0).toLongLong(), q.value(1).toString(), QString(), q.value(2).toInt() != 0, q.value(3).toLongLong()};
                  },
                  error);
}

// Deleting an unknown token is not an error: the call still returns true.
bool Store::removeSession(const QString &tokenHash, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {tokenHash})) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Stores a new version of quiz p.id in one transaction. The quizzes row is inserted at version 1
// or updated to its stored version + 1, the project is added to quiz_versions as Base64 text, and
// access codes are replaced when codeHashes is given. p.version and p.publishedAt are written back
// into p. The result is Done or Failed, and fault is passed on to attempt.
Store::Outcome Store::publish(Published &p, const QByteArray &project, const QStringList *codeHashes, qint64 now, QString *error,
                              Fault *fault)
{
    Outcome outcome = Outcome::Failed;
    // Base64 turns the binary project into plain Latin-1 text for a text column; projectVersion
    // decodes it the same way. It is encoded once, outside the lambda.
    const QString projectText = QString::fromLatin1(project.toBase64());
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!db.transaction()) {
                failure.error = db.lastError();
                return false;
            }
            auto fail = [&] {
                failure.error = q.lastError();
                db.rollback();
                return false;
            };
            if (!exec(q, QStringLiteral("SELECT version FROM quizzes WHERE id = ?"), {p.id}))
                return fail();
            const bool exists = q.next();
            // Example: a stored version 3 makes this publication version 4; no row means version
            // 1.
            p.version = exists ? q.value(0).toInt() + 1 : 1;
            q.finish();
            p.publishedAt = now;
            bool ok;
            // An update keeps the owner_id and form_id stored at the first publication. It matches
            // the row only while it still holds the version read above.
            if (exists)
                ok = exec(q,
                          QStringLiteral("UPDATE quizzes SET title = ?, version = ?, published_at = ?, open_from = ?, open_until = ?,"
                                         " minutes = ?, codes_required = ? WHERE id = ? AND version = ?"),
                          {text(p.title), p.version, now, p.openFrom, p.openUntil, p.minutes, p.codesRequired ? 1 : 0, p.id, p.version - 1});
            else
                ok = exec(q,
                          QStringLiteral("INSERT INTO quizzes (id, owner_id, form_id, title, version, published_at, open_from, open_until,"
                                         " minutes, codes_required) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {p.id, p.ownerId, p.formId, text(p.title), p.version, now, p.openFrom, p.openUntil, p.minutes,
                           p.codesRequired ? 1 : 0});
            if (!ok)
                return fail();
            // Another version was stored meanwhile: the key of the version
            // table refuses this one, and the whole is tried no more.
            if (!exec(q, QStringLiteral("INSERT INTO quiz_versions (quiz_id, version, project, published_at) VALUES (?, ?, ?, ?)"),
                      {p.id, p.version, projectText, now}))
                return fail();
            // A null codeHashes leaves the codes as they are. A given list, even an empty one,
            // first withdraws every open code of the quiz and then adds each hash as a new code,
            // so used codes keep their state.
            if (codeHashes) {
                if (!exec(q, QStringLiteral("UPDATE access_codes SET state = 'withdrawn' WHERE quiz_id = ? AND state = 'open'"), {p.id}))
                    return fail();
                // Prepared once and bound again for each hash; each exec uses up the two values
                // bound for it.
                q.prepare(QStringLiteral("INSERT INTO access_codes (quiz_id, code_hash) VALUES (?, ?)"));
                for (const QString &hash : *codeHashes) {
                    q.addBindValue(p.id);
                    q.addBindValue(hash);
                    if (!q.exec())
                        return fail();
                }
            }
            if (!db.commit()) {
                failure.error = db.lastError();
                failure.repeatable = false;
                db.rollback();
                return false;
            }
            outcome = Outcome::Done;
            return true;
        },
        error, fault);
    return outcome;
}

Store::Outcome Store::published(const QString &id, Published *p, QString *error)
{
    return publishedWhere("id", id, p, error);
}

Store::Outcome Store::publishedByFormId(const QString &formId, Published *p, QString *error)
{
    return publishedWhere("form_id", formId, p, error);
}

// column is pasted into the SQL text rather than bound, so it must be a fixed column name of
// quizzes, such as the two literals passed above; value is bound. Only the first matching row is
// read.
Store::Outcome Store::publishedWhere(const char *column, const QString &value, Published *p, QString *error)
{
    return lookUp(QStringLiteral("SELECT %1 FROM quizzes q LEFT JOIN users u ON u.id = q.owner_id WHERE q.%2 = ?")
                      .arg(QLatin1String(quizColumns), QLatin1String(column)),
                  {value}, [p](const QSqlQuery &q) { readQuiz(q, *p); }, error);
}

// Lists quizzes newest first, with the id breaking ties, each with its total submissions and its
// number of open access codes. owner 0 lists the quizzes of all owners; any other value lists only
// that owner's.
QList<Store::Published> Store::publishedQuizzes(qint64 owner, QString *error)
{
    QList<Published> list;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            list.clear();
            QSqlQuery q(db);
            QString sql = QStringLiteral("SELECT %1,"
                                         " (SELECT COUNT(*) FROM submissions s WHERE s.quiz_id = q.id),"
                                         " (SELECT COUNT(*) FROM access_codes c WHERE c.quiz_id = q.id AND c.state = 'open')"
                                         " FROM quizzes q LEFT JOIN users u ON u.id = q.owner_id")
                              .arg(QLatin1String(quizColumns));
            QVariantList values;
            if (owner) {
                sql += QStringLiteral(" WHERE q.owner_id = ?");
                values << owner;
            }
            sql += QStringLiteral(" ORDER BY q.published_at DESC, q.id");
            if (!exec(q, sql, values)) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next()) {
                Published p;
                readQuiz(q, p);
                // The two counts follow the thirteen columns of quizColumns.
                p.submissions = q.value(13).toInt();
                p.codesOpen = q.value(14).toInt();
                list << p;
            }
            return true;
        },
        error, nullptr);
    return list;
}

// Returns the stored project of one exact version, undoing the Base64 encoding done by publish.
// The result is Missing when that quiz and version have no row.
Store::Outcome Store::projectVersion(const QString &id, int version, QByteArray *project, QString *error)
{
    return lookUp(QStringLiteral("SELECT project FROM quiz_versions WHERE quiz_id = ? AND version = ?"), {id, version},
                  [project](const QSqlQuery &q) { *project = QByteArray::fromBase64(q.value(0).toString().toLatin1()); }, error);
}

// Sets withdrawn_at to now only while it is 0. A second withdrawal therefore keeps the first time
// and reports Missing, just as an unknown id does.
Store::Outcome Store::withdraw(const QString &id, qint64 now, QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("UPDATE quizzes SET withdrawn_at = ? WHERE id = ? AND withdrawn_at = 0"), {now, id})) {
                failure.error = q.lastError();
                return false;
            }
            outcome = q.numRowsAffected() == 1 ? Outcome::Done : Outcome::Missing;
            return true;
        },
        error, nullptr);
    return outcome;
}

// Unavailable when the query fails, Unknown when the quiz has no such code, Open or Used for those
// two texts, and Withdrawn for any other stored text. No error text is returned, since error is
// passed as nullptr.
Store::CodeState Store::accessCode(const QString &quizId, const QString &codeHash)
{
    CodeState state = CodeState::Unavailable;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("SELECT state FROM access_codes WHERE quiz_id = ? AND code_hash = ?"), {quizId, codeHash})) {
                failure.error = q.lastError();
                return false;
            }
            state = CodeState::Unknown;
            if (q.next()) {
                const QString s = q.value(0).toString();
                state = s == QLatin1String("open") ? CodeState::Open : s == QLatin1String("used") ? CodeState::Used : CodeState::Withdrawn;
            }
            return true;
        },
        nullptr, nullptr);
    return state;
}

// Returns the time the code was first opened: now on the first call, the earlier time on later
// calls. Example: a code opened at 1000 and asked again at 1300 returns 1000. A result of 0 means
// no such code, or a failed query.
qint64 Store::openAccessCode(const QString &quizId, const QString &codeHash, qint64 now)
{
    qint64 opened = 0;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            // Only the first opening sets it, whichever process sees it first.
            if (!exec(q, QStringLiteral("UPDATE access_codes SET opened_at = ? WHERE quiz_id = ? AND code_hash = ? AND opened_at = 0"),
                      {now, quizId, codeHash}) ||
                !exec(q, QStringLiteral("SELECT opened_at FROM access_codes WHERE quiz_id = ? AND code_hash = ?"), {quizId, codeHash})) {
                failure.error = q.lastError();
                return false;
            }
            opened = q.next() ? q.value(0).toLongLong() : 0;
            return true;
        },
        nullptr, nullptr);
    return opened;
}
