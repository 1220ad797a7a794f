// The store's part for data protection: deleting submissions with what
// hangs on them, the retention periods, finding one participant's
// submissions, forgetting client addresses and reading the audit log.

#include "store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Ids per statement: well below every driver's limit of bound values.
constexpr int kChunk = 500;

// A text as the search compares it: case folded, spaces collapsed.
QString folded(const QString &text)
{
    // simplified() trims and collapses every run of whitespace to one space before folding, so "
    // Anna  MÜLLER " and "anna müller" compare equal.
    return text.simplified().toCaseFolded();
}

QString isoTime(qint64 seconds)
{
    // Gives UTC in ISO form. deleteExpired compares this text with created_at in SQL, which orders
    // correctly only when created_at is stored the same way.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

// Deletes the given submissions and everything tied to them in one transaction, so a failure
// leaves all of them in place. An empty list returns true at once without a database call.
// *deleted is written only after a successful commit and stays 0 otherwise.
bool Store::deleteSubmissions(const QList<qint64> &ids, int *deleted, QString *error)
{
    *deleted = 0;
    if (ids.isEmpty())
        return true;
    int count = 0;
    const bool done = attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            // Reset on each run of the lambda, so a repeated run does not add to a count from a
            // run that was rolled back.
            count = 0;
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
            // Works in chunks of kChunk ids: 1200 ids run as 500, 500 and 200, each with its own
            // placeholder list, all inside the one transaction.
            for (qsizetype at = 0; at < ids.size(); at += kChunk) {
                const QList<qint64> chunk = ids.mid(at, kChunk);
                QVariantList values;
                for (qint64 id : chunk)
                    values << id;
                const QString in = placeholders(chunk.size());
                // Rows that refer to a submission are dealt with before the submission row itself.
                if (!exec(q, QStringLiteral("DELETE FROM mail_digests WHERE submission_id IN (%1)").arg(in), values))
                    return fail();
                // The code stays used: it opened the quiz once and may not open it again.
                if (!exec(q, QStringLiteral("UPDATE access_codes SET submission_id = NULL WHERE submission_id IN (%1)").arg(in), values))
                    return fail();
                // The per-question marks and answers go with them.
                if (!removeSubmissionSums(q, chunk))
                    return fail();
                if (!exec(q, QStringLiteral("DELETE FROM submissions WHERE id IN (%1)").arg(in), values))
                    return fail();
                // Counts the submission rows the last DELETE removed, so ids that were already
                // gone add nothing.
                count += q.numRowsAffected();
            }
            if (!db.commit()) {
                failure.error = db.lastError();
                failure.repeatable = false;
                db.rollback();
                return false;
            }
            return true;
        },
        error, nullptr);
    if (done)
        *deleted = count;
    return done;
}

bool Store::quizSubmissionIds(const QString &quizId, QList<qint64> *ids, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            // Cleared inside the lambda so a repeated run starts empty; ids come back in ascending
            // order.
            ids->clear();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!exec(q, QStringLiteral("SELECT id FROM submissions WHERE quiz_id = ? ORDER BY id"), {quizId})) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next())
                ids->append(q.value(0).toLongLong());
            return true;
        },
        error, nullptr);
}

Store::Outcome Store::submissionSummary(qint64 id, Result *r, QString *error)
{
    // Fills r with the submission's header row only, without the questions column that
    // participantSubmissions reads. A NULL quiz_id, as classic forms have, comes back as an empty
    // quizId.
    return lookUp(QStringLiteral("SELECT id, created_at, form_id, subject, right_count, scored_count, address, COALESCE(quiz_id, ''),"
                                 " quiz_version, access_code, late, key_source FROM submissions WHERE id = ?"),
                  {id},
                  [r](const QSqlQuery &q) {
                      r->id = q.value(0).toLongLong();
                      r->time = q.value(1).toString();
                      r->formId = q.value(2).toString();
                      r->subject = q.value(3).toString();
                      r->right = q.value(4).toInt();
                      r->scored = q.value(5).toInt();
                      // The address column holds JSON; text that is not a JSON object gives an
                      // empty object.
                      r->address = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object();
                      r->quizId = q.value(7).toString();
                      r->quizVersion = q.value(8).toInt();
                      r->accessCode = q.value(9).toString();
                      r->late = q.value(10).toInt() != 0;
                      r->keySource = q.value(11).toString();
                  },
                  error);
}

// Returns Done when a quiz row was updated and Missing when no quiz has that id. It returns Failed
// when the statement could not run, since outcome keeps its initial value then.
Store::Outcome Store::setRetention(const QString &quizId, int days, QString *error)
{
    Outcome outcome = Outcome::Failed;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            if (!exec(q, QStringLiteral("UPDATE quizzes SET retention_days = ? WHERE id = ?"), {days, quizId})) {
                failure.error = q.lastError();
                return false;
            }
            outcome = q.numRowsAffected() > 0 ? Outcome::Done : Outcome::Missing;
            return true;
        },
        error, nullptr);
    return outcome;
}

// time is cleared first, so it stays empty when the quiz has no submission: MIN over no rows
// yields NULL, which reads as an empty string. Only a failed lookup returns false.
bool Store::oldestSubmission(const QString &quizId, QString *time, QString *error)
{
    time->clear();
    const Outcome found = lookUp(QStringLiteral("SELECT MIN(created_at) FROM submissions WHERE quiz_id = ?"), {quizId},
                                 [time](const QSqlQuery &q) { *time = q.value(0).toString(); }, error);
    return found != Outcome::Failed;
}

// Deletes, per quiz, the submissions older than its retention period and records each batch in the
// audit log. The quizzes are read once, then each scope is handled on its own: its expired ids are
// selected, removed with deleteSubmissions and audited. Scopes run one after another, so an error
// stops the run but leaves what earlier scopes removed deleted and listed in done.
bool Store::deleteExpired(qint64 now, int defaultDays, QList<Expired> *done, QString *error)
{
    done->clear();
    struct Scope
    {
        QString quizId;
        QString title;
        int days;
    };
    QList<Scope> scopes;
    if (!attempt(
            [&](QSqlDatabase &db, Failure &failure) {
                scopes.clear();
                QSqlQuery q(db);
                if (!exec(q, QStringLiteral("SELECT id, title, retention_days FROM quizzes ORDER BY id"), {})) {
                    failure.error = q.lastError();
                    return false;
                }
                while (q.next())
                    scopes.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
                return true;
            },
            error, nullptr))
        return false;
    // The classic forms, posted without a published quiz, keep the default.
    scopes.append({QString(), QString(), 0});

    for (const Scope &scope : std::as_const(scopes)) {
        // A retention of 0 or less falls back to defaultDays. With 30 days and now 1 700 000 000,
        // the cutoff is 1 700 000 000 − 2 592 000 = 1 697 408 000 seconds.
        const int days = scope.days > 0 ? scope.days : defaultDays;
        const QString cutoff = isoTime(now - qint64(days) * 86400);
        QList<qint64> ids;
        if (!attempt(
                [&](QSqlDatabase &db, Failure &failure) {
                    ids.clear();
                    QSqlQuery q(db);
                    q.setForwardOnly(true);
                    // The classic scope is selected by a NULL quiz_id, which an equality test does
                    // not match.
                    const bool ok = scope.quizId.isEmpty()
                                        ? exec(q, QStringLiteral("SELECT id FROM submissions WHERE quiz_id IS NULL AND created_at < ?"), {cutoff})
                                        : exec(q, QStringLiteral("SELECT id FROM submissions WHERE quiz_id = ? AND created_at < ?"),
                                               {scope.quizId, cutoff});
                    if (!ok) {
                        failure.error = q.lastError();
                        return false;
                    }
                    while (q.next())
                        ids.append(q.value(0).toLongLong());
                    return true;
                },
                error, nullptr))
            return false;
        if (ids.isEmpty())
            continue;
        int deleted = 0;
        if (!deleteSubmissions(ids, &deleted, error))
            return false;
        // Ids removed by someone else in the meantime leave nothing to report, so there is no
        // entry and no audit line.
        if (deleted == 0)
            continue;
        done->append({scope.quizId, scope.title, deleted});
        const QString detail = scope.quizId.isEmpty()
                                   ? QStringLiteral("Formulare ohne veröffentlichtes Quiz, Frist %1 Tage").arg(days)
                                   : QStringLiteral("Quiz %1 „%2“, Frist %3 Tage").arg(scope.quizId, scope.title).arg(days);
        if (!audit(QStringLiteral("(system)"), QStringLiteral("Aufbewahrung abgelaufen"), detail, deleted, now, error))
            return false;
    }
    return true;
}

// Finds the submissions whose participant matches the search exactly after folding. A match can be
// the access code, the e-mail, the surname, the first name, or the name in the orders "first
// surname", "surname first" and "surname, first". The matching runs in C++ over every row read,
// then the full rows of the hits are fetched in chunks. A failure in either step returns an empty
// list.
QList<Store::Result> Store::participantSubmissions(const QString &search, qint64 ownerId, QString *error)
{
    QList<Result> hits;
    const QString wanted = folded(search);
    if (wanted.isEmpty())
        return hits;
    // Only the address and the code are read for the comparison; the whole
    // rows of the hits afterwards.
    QList<qint64> ids;
    if (!attempt(
            [&](QSqlDatabase &db, Failure &failure) {
                ids.clear();
                QSqlQuery q(db);
                q.setForwardOnly(true);
                // An ownerId of 0 searches every submission. Any other id joins quizzes and so
                // sees only that owner's published quizzes, never classic forms without a quiz.
                const bool ok = ownerId ? exec(q,
                                               QStringLiteral("SELECT s.id, s.address, s.access_code FROM submissions s"
                                                              " JOIN quizzes z ON z.id = s.quiz_id WHERE z.owner_id = ? ORDER BY s.id"),
                                               {ownerId})
                                        : exec(q, QStringLiteral("SELECT id, address, access_code FROM submissions ORDER BY id"), {});
                if (!ok) {
                    failure.error = q.lastError();
                    return false;
                }
                while (q.next()) {
                    const QJsonObject a = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
                    const QString surname = folded(a.value(QStringLiteral("LName")).toString());
                    const QString first = folded(a.value(QStringLiteral("LVorname")).toString());
                    // For example, LName "Müller" and LVorname "Anna" make the candidates
                    // "müller", "anna", "anna müller", "müller anna" and "müller, anna"; a search
                    // for "MÜLLER,  Anna" folds to the last.
                    const QStringList candidates = {folded(q.value(2).toString()),
                                                    folded(a.value(QStringLiteral("LEMAIL")).toString()),
                                                    surname,
                                                    first,
                                                    folded(first + QLatin1Char(' ') + surname),
                                                    folded(surname + QLatin1Char(' ') + first),
                                                    folded(surname + QStringLiteral(", ") + first)};
                    // One matching candidate is enough for the row.
                    for (const QString &c : candidates)
                        if (!c.isEmpty() && c == wanted) {
                            ids.append(q.value(0).toLongLong());
                            break;
                        }
                }
                return true;
            },
            error, nullptr))
        return hits;
    for (qsizetype at = 0; at < ids.size(); at += kChunk) {
        const QList<qint64> chunk = ids.mid(at, kChunk);
        QVariantList values;
        for (qint64 id : chunk)
            values << id;
        if (!attempt(
                [&](QSqlDatabase &db, Failure &failure) {
                    QSqlQuery q(db);
                    q.setForwardOnly(true);
                    // Rows deleted since the first step are not found here and are left out.
                    if (!exec(q,
                              QStringLiteral("SELECT id, created_at, form_id, subject, right_count, scored_count, questions, address,"
                                             " COALESCE(quiz_id, ''), quiz_version, access_code, late, key_source FROM submissions"
                                             " WHERE id IN (%1) ORDER BY id")
                                  .arg(placeholders(chunk.size())),
                              values)) {
                        failure.error = q.lastError();
                        return false;
                    }
                    while (q.next()) {
                        Result r;
                        r.id = q.value(0).toLongLong();
                        r.time = q.value(1).toString();
                        r.formId = q.value(2).toString();
                        r.subject = q.value(3).toString();
                        r.right = q.value(4).toInt();
                        r.scored = q.value(5).toInt();
                        r.questions = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).array();
                        r.address = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
                        r.quizId = q.value(8).toString();
                        r.quizVersion = q.value(9).toInt();
                        r.accessCode = q.value(10).toString();
                        r.late = q.value(11).toInt() != 0;
                        r.keySource = q.value(12).toString();
                        hits.append(r);
                    }
                    return true;
                },
                error, nullptr)) {
            // A failed chunk discards the hits of the chunks before it, so the caller never gets a
            // partial list.
            hits.clear();
            return hits;
        }
    }
    return hits;
}

// Collects the rows of the owner's published quizzes, optionally of one form id only, ordered by
// id. Failures are seen through a non-empty *error, and any failure returns an empty list.
QList<Store::Row> Store::ownerSubmissions(qint64 ownerId, const QString &formId, QString *error)
{
    QList<Row> rows;
    QList<Published> quizzes = publishedQuizzes(ownerId, error);
    if (error && !error->isEmpty())
        return rows;
    for (const Published &p : std::as_const(quizzes)) {
        if (!formId.isEmpty() && p.formId != formId)
            continue;
        // A classic page may post with the same form id: only the rows of
        // the published quiz belong to its owner.
        for (const Row &r : submissions(p.formId, error)) {
            if (r.quizId == p.id)
                rows.append(r);
        }
        if (error && !error->isEmpty())
            return {};
    }
    // Rows arrive quiz by quiz, so they are sorted by id once at the end.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

// Drops or blanks stored client addresses older than maxAgeSeconds. The four statements run in
// order and stop at the first failure. No transaction is opened, so statements that ran before the
// failing one stay done.
bool Store::forgetAddresses(qint64 now, qint64 nowMs, qint64 maxAgeSeconds, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            const qint64 before = now - maxAgeSeconds;
            // post_counts slots are seconds divided by 10: nowMs 1 700 000 000 000 and a maximum
            // age of 86 400 give (1 700 000 000 − 86 400) / 10 = 169 991 360, and lower slots go.
            // Captchas keep their rows with the address emptied. Address locks go once they have
            // ended, whatever their age.
            const bool ok = exec(q, QStringLiteral("DELETE FROM post_counts WHERE slot < ?"), {(nowMs / 1000 - maxAgeSeconds) / 10}) &&
                            exec(q, QStringLiteral("UPDATE captchas SET client_addr = '' WHERE issued_at < ? AND client_addr <> ''"), {before}) &&
                            exec(q, QStringLiteral("DELETE FROM login_failures WHERE subject LIKE 'address:%' AND failed_at < ?"), {before}) &&
                            exec(q, QStringLiteral("DELETE FROM login_locks WHERE subject LIKE 'address:%' AND locked_until < ?"), {now});
            if (!ok)
                failure.error = q.lastError();
            return ok;
        },
        error, nullptr);
}

// Returns one page of audit entries, newest first by id. It sets *total to the number of all
// entries of that user, or of everyone when userName is empty. The count uses the same WHERE as
// the page, so offset and limit line up with it.
QList<Store::AuditEntry> Store::auditPage(const QString &userName, int offset, int limit, int *total, QString *error)
{
    QList<AuditEntry> list;
    *total = 0;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            list.clear();
            QSqlQuery q(db);
            const bool everyone = userName.isEmpty();
            const QString where = everyone ? QString() : QStringLiteral(" WHERE user_name = ?");
            const QVariantList who = everyone ? QVariantList() : QVariantList{userName};
            if (!exec(q, QStringLiteral("SELECT COUNT(*) FROM audit_log") + where, who) || !q.next()) {
                failure.error = q.lastError();
                return false;
            }
            *total = q.value(0).toInt();
            // finish() releases the count's result before the query object runs the second
            // statement.
            q.finish();
            // The bound values follow the placeholders: the user name when filtered, then LIMIT,
            // then OFFSET.
            if (!exec(q, QStringLiteral("SELECT at, user_name, action, detail, count FROM audit_log%1 ORDER BY id DESC LIMIT ? OFFSET ?").arg(where),
                      who + QVariantList{limit, offset})) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next())
                list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toInt()});
            return true;
        },
        error, nullptr);
    return list;
}
