// The store's part for the statistics and regrading: the running sums of
// each published quiz's version, kept with its submissions in the same
// transactions, reading a quiz's submissions one at a time, and storing
// re-scored submissions.

#include "store.h"

#include "submission.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace {

// The most characters of an answer the statistics keep.
constexpr int kAnswerChars = 500;

// One row of version_sums and what a submission adds to it (or, negative,
// takes from it).
using SumKey = std::tuple<QString, int, int, int, QString>; // quiz, version, question, kind, answer key
// How one row changes for one batch: n counts submissions (kinds 0 and 2) or times an answer was
// given (kind 1). For kind 0, sx sums the marks as 0 or 1, st the submissions' scores t, sxt the
// products mark·t and stt the squares t². Example: a submission scoring 3 with the question right
// adds n 1, sx 1, st 3, sxt 3, stt 9.
struct SumDelta
{
    QString answer = QStringLiteral("-"); // the marks' rows have none
    qint64 n = 0, sx = 0, st = 0, sxt = 0, stt = 0;
};
using Sums = std::map<SumKey, SumDelta>;

// Adds the deltas to the running sums, in key order, so that concurrent
// transactions on PostgreSQL lock the shared rows in the same order; many
// rows per statement, so that the locks are held for few round trips.
bool applySums(QSqlQuery &q, const Sums &sums, QSqlError *error)
{
    // 64 rows of 11 values make 704 bound parameters per statement. Example: 150 rows go out as
    // statements of 64, 64 and 22 rows.
    constexpr int rowsPerStatement = 64;
    auto row = sums.cbegin();
    while (row != sums.cend()) {
        QStringList tuples;
        QVariantList values;
        // The std::map iterates in key order, so each statement takes the next stretch of rows in
        // that order.
        for (; row != sums.cend() && tuples.size() < rowsPerStatement; ++row) {
            const auto &[key, d] = *row;
            const auto &[quizId, version, question, kind, answerKey] = key;
            tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values << quizId << version << question << kind << answerKey << d.answer << d.n << d.sx << d.st << d.sxt << d.stt;
        }
        // A conflicting row only adds the deltas to its five counters; its answer column keeps the
        // text from the insert that created it. Counters may fall to 0 while the row stays, which
        // is why the readers ask for n > 0.
        if (!Store::exec(q,
                         QStringLiteral("INSERT INTO version_sums (quiz_id, quiz_version, question, kind, answer_key, answer, n, sx, st, sxt, stt)"
                                        " VALUES %1 ON CONFLICT (quiz_id, quiz_version, question, kind, answer_key) DO UPDATE SET"
                                        " n = version_sums.n + excluded.n, sx = version_sums.sx + excluded.sx,"
                                        " st = version_sums.st + excluded.st, sxt = version_sums.sxt + excluded.sxt,"
                                        " stt = version_sums.stt + excluded.stt")
                             .arg(tuples.join(QLatin1String(", "))),
                         values)) {
            *error = q.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

// Choice answers are keyed by their text and free-text answers by their normalised form, both cut
// to kAnswerChars, so two typings that normalise alike share one kind-1 row.
QString Store::answerKey(const QString &answer, bool choice)
{
    return (choice ? answer : Scoring::normalised(answer)).left(kAnswerChars);
}

// sign is 1 to add and -1 to take a submission back off, so adding and then removing the same
// submission leaves each row as it was. A mark row is touched only when "right" is a boolean, so
// unscored questions leave no kind-0 trace, while every answer given counts in kind 1. A question
// counts as free text only when its type is "TSimpleQuestion".
bool Store::addSubmissionSums(QSqlQuery &q, const QList<SumsSource> &submissions, int sign, QSqlError *error)
{
    // A batch of submissions adds up in memory first: the shared rows are
    // written once per batch, not once per submission.
    Sums sums;
    for (const SumsSource &source : submissions) {
        const int right = source.right;
        // The score distribution: submissions per score (kind 2).
        sums[SumKey(source.quizId, source.version, -1, 2, QString::number(right))].n += sign;
        for (qsizetype k = 0; k < source.questions.size(); ++k) {
            const QJsonObject question = source.questions.at(k).toObject();
            const QJsonValue mark = question.value(QStringLiteral("right"));
            const bool choice = question.value(QStringLiteral("type")).toString() != QLatin1String("TSimpleQuestion");
            if (mark.isBool()) {
                const int x = mark.toBool() ? 1 : 0;
                SumDelta &d = sums[SumKey(source.quizId, source.version, int(k), 0, QStringLiteral("-"))];
                d.n += sign;
                d.sx += sign * x;
                d.st += sign * right;
                d.sxt += sign * qint64(x) * right;
                d.stt += sign * qint64(right) * right;
            }
            for (const QJsonValue &a : question.value(QStringLiteral("answers")).toArray()) {
                // The shown answer is cut the same way as the key, so the stored text is at most
                // kAnswerChars characters.
                const QString text = a.toString().left(kAnswerChars);
                SumDelta &d = sums[SumKey(source.quizId, source.version, int(k), 1, answerKey(text, choice))];
                d.answer = text;
                d.n += sign;
            }
        }
    }
    return applySums(q, sums, error);
}

// Must run while the rows still hold the version, score and marks that were added, because it
// reads them back to subtract exactly those amounts. Rows without a quiz never added sums and are
// skipped.
bool Store::removeSubmissionSums(QSqlQuery &q, const QList<qint64> &ids)
{
    // In slices, as the databases bound the number of parameters.
    constexpr qsizetype slice = 500;
    // Example: 1200 ids are handled as slices of 500, 500 and 200.
    for (qsizetype from = 0; from < ids.size(); from += slice) {
        const QList<qint64> part = ids.mid(from, slice);
        QVariantList values;
        for (qint64 id : part)
            values << id;
        // What these submissions added to their versions' sums comes off.
        if (!Store::exec(q,
                         QStringLiteral("SELECT quiz_id, quiz_version, right_count, questions FROM submissions"
                                        " WHERE quiz_id IS NOT NULL AND id IN (%1)")
                             .arg(Store::placeholders(part.size())),
                         values))
            return false;
        QList<SumsSource> sources;
        while (q.next())
            sources.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                            QJsonDocument::fromJson(q.value(3).toString().toUtf8()).array()});
        // The read is finished before the same query object runs the sums' inserts.
        q.finish();
        QSqlError error;
        if (!addSubmissionSums(q, sources, -1, &error))
            return false;
    }
    return true;
}

// The sums of the published quizzes' submissions stored before they were
// kept, from the submissions' questions.
bool fillVersionSums(QSqlDatabase &db, QString *error)
{
    // Runs inside migration 7's transaction, so either all older submissions are counted or the
    // migration is undone. Reading and writing use separate query objects.
    QSqlQuery read(db);
    QSqlQuery write(db);
    read.setForwardOnly(true);
    qint64 last = 0;
    // last becomes the highest id read, the next page starts after it, and an empty page ends the
    // loop.
    for (;;) {
        // In pages by id, so that reading and writing do not share a cursor.
        if (!Store::exec(read,
                         QStringLiteral("SELECT id, quiz_id, quiz_version, right_count, questions FROM submissions"
                                        " WHERE quiz_id IS NOT NULL AND id > ? ORDER BY id LIMIT 500"),
                         {last})) {
            *error = read.lastError().text();
            return false;
        }
        QList<Store::SumsSource> page;
        while (read.next()) {
            last = read.value(0).toLongLong();
            page.append({read.value(1).toString(), read.value(2).toInt(), read.value(3).toInt(),
                         QJsonDocument::fromJson(read.value(4).toString().toUtf8()).array()});
        }
        read.finish();
        if (page.isEmpty())
            return true;
        QSqlError e;
        if (!Store::addSubmissionSums(write, page, 1, &e)) {
            *error = e.text();
            return false;
        }
    }
}

// Gives each version of the quiz that has submissions, with its count, in ascending version order;
// versions without submissions are absent.
bool Store::submissionVersions(const QString &quizId, QList<QPair<int, int>> *versions, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            versions->clear();
            QSqlQuery q(db);
            if (!exec(q,
                      QStringLiteral("SELECT quiz_version, COUNT(*) FROM submissions WHERE quiz_id = ? GROUP BY quiz_version"
                                     " ORDER BY quiz_version"),
                      {quizId})) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next())
                versions->append({q.value(0).toInt(), q.value(1).toInt()});
            return true;
        },
        error, nullptr);
}

// Fills sums from version_sums in up to three queries plus one per entry of typedExpected, each
// skipping rows whose n has fallen to 0: the score rows, whose counts add up to the number of
// submissions; the mark rows per question; the option counts of the listed choice questions; and,
// per free-text question, up to top most frequent answers that are not an expected one.
bool Store::versionSums(const QString &quizId, int version, const QList<int> &choiceQuestions,
                        const QHash<int, QStringList> &typedExpected, int top, VersionSums *sums, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            *sums = VersionSums();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            auto run = [&](const QString &sql, const QVariantList &values) {
                if (exec(q, sql, values))
                    return true;
                failure.error = q.lastError();
                return false;
            };
            if (!run(QStringLiteral("SELECT answer_key, n FROM version_sums WHERE quiz_id = ? AND quiz_version = ? AND kind = 2 AND n > 0"),
                     {quizId, version}))
                return false;
            while (q.next()) {
                sums->scores.append({q.value(0).toInt(), q.value(1).toInt()});
                sums->submissions += q.value(1).toInt();
            }
            // Sorted by score, since the rows come in no set order.
            std::sort(sums->scores.begin(), sums->scores.end());
            // x is the question's mark, y = t - x the rest of the score t;
            // x is 0 or 1, so x² = x.
            if (!run(QStringLiteral("SELECT question, n, sx, st, sxt, stt FROM version_sums"
                                    " WHERE quiz_id = ? AND quiz_version = ? AND kind = 0 AND n > 0 ORDER BY question"),
                     {quizId, version}))
                return false;
            while (q.next()) {
                const qint64 n = q.value(1).toLongLong(), sx = q.value(2).toLongLong(), st = q.value(3).toLongLong(),
                             sxt = q.value(4).toLongLong(), stt = q.value(5).toLongLong();
                // The stored sums are over x and t, but the fields want x and y = t − x: sy = st −
                // sx, sxy = sxt − sx, sxx = sx, syy = stt − 2·sxt + sx. Example: one submission
                // with x = 1 and t = 3 stores sx 1, st 3, sxt 3, stt 9 and yields sy 2, sxy 2 and
                // syy 9 − 6 + 1 = 4, which is y = 2 squared.
                sums->questions.append({q.value(0).toInt(), n, sx, st - sx, sxt - sx, sx, stt - 2 * sxt + sx});
            }
            // An empty list would give "IN ()", which is not valid SQL, so that query is skipped.
            if (!choiceQuestions.isEmpty()) {
                QVariantList values = {quizId, version};
                for (int k : choiceQuestions)
                    values << k;
                if (!run(QStringLiteral("SELECT question, answer_key, n FROM version_sums"
                                        " WHERE quiz_id = ? AND quiz_version = ? AND kind = 1 AND n > 0 AND question IN (%1)")
                             .arg(placeholders(choiceQuestions.size())),
                         values))
                    return false;
                while (q.next())
                    sums->chosen[q.value(0).toInt()].insert(q.value(1).toString(), q.value(2).toInt());
            }
            for (auto it = typedExpected.cbegin(); it != typedExpected.cend(); ++it) {
                QVariantList values = {quizId, version, it.key()};
                for (const QString &expected : it.value())
                    values << answerKey(expected, false);
                // The bound values follow the placeholders in order: quiz, version, question, the
                // expected keys for NOT IN, then the limit. Equal counts are ordered by key, so
                // the list comes out the same on every read.
                const QString except = it.value().isEmpty() ? QString()
                                                            : QStringLiteral(" AND answer_key NOT IN (%1)").arg(placeholders(it.value().size()));
                values << top;
                if (!run(QStringLiteral("SELECT answer_key, n, answer FROM version_sums"
                                        " WHERE quiz_id = ? AND quiz_version = ? AND question = ? AND kind = 1 AND n > 0%1"
                                        " ORDER BY n DESC, answer_key LIMIT ?")
                             .arg(except),
                         values))
                    return false;
                QList<AnswerCount> &list = sums->wrongTyped[it.key()];
                while (q.next())
                    list.append({q.value(2).toString(), q.value(1).toInt()});
            }
            return true;
        },
        error, nullptr);
}

// A version of 0 or less reads the submissions of every version of the quiz. If each returns
// false, reading stops without an error.
bool Store::eachSubmission(const QString &quizId, int version, const std::function<bool(const Row &)> &each, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            QVariantList values = {quizId};
            if (version > 0)
                values << version;
            if (!exec(q,
                      QStringLiteral("SELECT %1 FROM submissions WHERE quiz_id = ?%2 ORDER BY id")
                          .arg(QLatin1String(rowColumns), version > 0 ? QStringLiteral(" AND quiz_version = ?") : QString()),
                      values)) {
                failure.error = q.lastError();
                return false;
            }
            Row row;
            while (q.next()) {
                // Rows were handed out: trying again would repeat them.
                failure.repeatable = false;
                readRow(q, row);
                if (!each(row))
                    break;
            }
            if (q.lastError().isValid()) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

// Each name is looked up with one LIKE on the stored address JSON; used gets the names found in at
// least one of the quiz's submissions, in the order given.
bool Store::usedAddressFields(const QString &quizId, const QStringList &names, QStringList *used, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            used->clear();
            QSqlQuery q(db);
            for (const QString &name : names) {
                // The address is compact JSON: a field is there as "name":.
                if (!exec(q, QStringLiteral("SELECT 1 FROM submissions WHERE quiz_id = ? AND address LIKE ? LIMIT 1"),
                          {quizId, QStringLiteral("%\"%1\":%").arg(name)})) {
                    failure.error = q.lastError();
                    return false;
                }
                if (q.next())
                    *used << name;
                q.finish();
            }
            return true;
        },
        error, nullptr);
}

// The whole regrade is one transaction, so nothing of it stays when a step fails. For each page of
// 500 submissions of version from, their sums are removed while the rows still hold the old marks,
// each row is rescored and rewritten as version to, and the new marks are added to version to's
// sums. count is the number of rows rewritten.
bool Store::regrade(const QString &quizId, int from, int to, const std::function<void(Result &)> &rescore, int *count, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            *count = 0;
            QSqlQuery q(db);
            auto fail = [&](const QSqlError &e) {
                failure.error = e;
                q.finish();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                return false;
            };
            // SQLite: the write lock from the start, so that a busy
            // database is waited for here.
            if (!q.exec(postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) {
                failure.error = q.lastError();
                return false;
            }
            QSqlQuery update(db);
            qint64 last = 0;
            for (;;) {
                // A page at a time by id, so that memory stays small and no
                // cursor reads the rows being changed.
                if (!exec(q,
                          QStringLiteral("SELECT %1 FROM submissions WHERE quiz_id = ? AND quiz_version = ? AND id > ? ORDER BY id LIMIT 500")
                              .arg(QLatin1String(rowColumns)),
                          {quizId, from, last}))
                    return fail(q.lastError());
                QList<Row> page;
                while (q.next()) {
                    Row r;
                    readRow(q, r);
                    page.append(r);
                }
                q.finish();
                // Rewritten rows leave the quiz_version = from filter, and last moves past each
                // page, so the loop ends even when from equals to.
                if (page.isEmpty())
                    break;
                QList<qint64> ids;
                for (const Row &r : std::as_const(page))
                    ids << r.id;
                if (!removeSubmissionSums(q, ids))
                    return fail(q.lastError());
                QList<SumsSource> rescored;
                for (Row &r : page) {
                    rescore(r);
                    if (!exec(update,
                              QStringLiteral("UPDATE submissions SET right_count = ?, scored_count = ?, questions = ?, quiz_version = ?"
                                             " WHERE id = ?"),
                              {r.right, r.scored, QString::fromUtf8(QJsonDocument(r.questions).toJson(QJsonDocument::Compact)), to, r.id}))
                        return fail(update.lastError());
                    rescored.append({quizId, to, r.right, r.questions});
                    ++*count;
                }
                QSqlError e;
                if (!addSubmissionSums(update, rescored, 1, &e))
                    return fail(e);
                last = page.last().id;
            }
            // A failed COMMIT may still have been applied, so attempt must not run the whole
            // regrade again.
            if (!q.exec(QStringLiteral("COMMIT"))) {
                failure.repeatable = false;
                return fail(q.lastError());
            }
            return true;
        },
        error, nullptr);
}
