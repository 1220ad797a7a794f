// The store's part for the results area: the teacher's quizzes with their
// counts, a quiz's submissions page by page, one submission, and all of a
// quiz's for the export. Counting, averaging, filtering, sorting and paging
// happen in the database, so that a quiz with many submissions costs a page
// of rows, not all of them.

#include "store.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A submission's percentage as a number for sorting and averaging; none
// when nothing was scored.
const char *const percentExpression = "CASE WHEN scored_count > 0 THEN 100.0 * right_count / scored_count END";

// readListed reads these columns by position, so changing or reordering this list means changing
// its indexes too.
const char *const listColumns = "id, created_at, form_id, subject, right_count, scored_count, address, key_source, quiz_id,"
                                " quiz_version, access_code, late";

// The address is stored as JSON text and parsed back; text that does not parse as a JSON object
// yields an empty object. late is stored as an integer, and any nonzero value counts as true.
void readListed(const QSqlQuery &q, Store::Result &r)
{
    r.id = q.value(0).toLongLong();
    r.time = q.value(1).toString();
    r.formId = q.value(2).toString();
    r.subject = q.value(3).toString();
    r.right = q.value(4).toInt();
    r.scored = q.value(5).toInt();
    r.address = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object();
    r.keySource = q.value(7).toString();
    r.quizId = q.value(8).toString();
    r.quizVersion = q.value(9).toInt();
    r.accessCode = q.value(10).toString();
    r.late = q.value(11).toInt() != 0;
}

} // namespace

QList<Store::QuizOverview> Store::quizOverview(qint64 owner, QString *error)
{
    QList<QuizOverview> list;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            // Cleared first so that, if attempt runs this lambda more than once, rows from an
            // earlier run are not kept.
            list.clear();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // One pass over the index of the quizzes' submissions, grouped.
            const QString ownQuizzes = owner ? QStringLiteral(" AND quiz_id IN (SELECT id FROM quizzes WHERE owner_id = ?)") : QString();
            const QString sql =
                QStringLiteral("SELECT %1, COALESCE(a.n, 0), a.average"
                               " FROM quizzes q LEFT JOIN users u ON u.id = q.owner_id"
                               " LEFT JOIN (SELECT quiz_id, COUNT(*) AS n, AVG(%2) AS average FROM submissions"
                               " WHERE quiz_id IS NOT NULL%3 GROUP BY quiz_id) a ON a.quiz_id = q.id%4"
                               " ORDER BY q.published_at DESC, q.id")
                    .arg(QLatin1String(quizColumns), QLatin1String(percentExpression), ownQuizzes,
                         owner ? QStringLiteral(" WHERE q.owner_id = ?") : QString());
            QVariantList values;
            if (owner)
                values << owner << owner;
            if (!exec(q, sql, values)) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next()) {
                QuizOverview o;
                readQuiz(q, o.quiz);
                // Columns 13 and 14 are the count and the average that the SELECT puts after the
                // quiz columns readQuiz reads.
                o.submissions = q.value(13).toInt();
                o.quiz.submissions = o.submissions;
                // When no submission was scored the average is NULL, and averagePercent is left
                // unset.
                if (!q.value(14).isNull())
                    o.averagePercent = q.value(14).toDouble();
                list << o;
            }
            return true;
        },
        error, nullptr);
    return list;
}

bool Store::resultsPage(const ResultsQuery &query, QList<Result> *rows, int *total, QString *error)
{
    // where and values are built once and used by both the count and the page query, so their
    // placeholders and values stay in the same order.
    QString where = QStringLiteral(" WHERE quiz_id = ?");
    QVariantList values{query.quizId};
    // A version of 0 or below means every version, and an empty from or until leaves that side
    // open; the time filter is the half-open range from <= created_at < until.
    if (query.version > 0) {
        where += QStringLiteral(" AND quiz_version = ?");
        values << query.version;
    }
    if (!query.from.isEmpty()) {
        where += QStringLiteral(" AND created_at >= ?");
        values << query.from;
    }
    if (!query.until.isEmpty()) {
        where += QStringLiteral(" AND created_at < ?");
        values << query.until;
    }
    const QString direction = query.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QString order;
    switch (query.order) {
    case ResultsQuery::Order::Time:
        // Submissions are numbered as they arrive.
        order = QStringLiteral("id") + direction;
        break;
    case ResultsQuery::Order::Score:
        // A submission with nothing scored is sorted as -1, below 0 %; right_count and then id
        // break ties. With DESC, for example, this becomes "COALESCE(CASE …, -1) DESC, right_count
        // DESC, id DESC".
        order = QStringLiteral("COALESCE(%1, -1)%2, right_count%2, id%2").arg(QLatin1String(percentExpression), direction);
        break;
    case ResultsQuery::Order::Name: {
        // The access code, then the name fields of the address (a JSON
        // object, read by each database's own function).
        const auto field = [this](const char *name) {
            // PostgreSQL casts the text column to json and extracts the field with ->>; SQLite
            // uses json_extract. A missing field becomes '', and LOWER makes the sort
            // case-insensitive.
            return postgres() ? QStringLiteral("LOWER(COALESCE(CAST(address AS json) ->> '%1', ''))").arg(QLatin1String(name))
                              : QStringLiteral("LOWER(COALESCE(json_extract(address, '$.%1'), ''))").arg(QLatin1String(name));
        };
        // Each order ends with id, which makes it total, so consecutive LIMIT/OFFSET pages over
        // unchanged data neither repeat nor skip a row.
        order = QStringLiteral("access_code%1, %2%1, %3%1, id%1").arg(direction, field("LName"), field("LVorname"));
        break;
    }
    }
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            rows->clear();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // The count uses the same filter as the page, so *total is the number of matching
            // submissions across all pages.
            if (!exec(q, QStringLiteral("SELECT COUNT(*) FROM submissions") + where, values) || !q.next()) {
                failure.error = q.lastError();
                return false;
            }
            *total = q.value(0).toInt();
            // The count's result set is released before q runs the page query.
            q.finish();
            // With nothing matching, the page query is skipped and rows stays empty.
            if (*total == 0)
                return true;
            const QString sql =
                QStringLiteral("SELECT %1 FROM submissions%2 ORDER BY %3 LIMIT ? OFFSET ?").arg(QLatin1String(listColumns), where, order);
            // Limit and offset are appended after the filter values to match the last two
            // placeholders.
            if (!exec(q, sql, values + QVariantList{query.limit, query.offset})) {
                failure.error = q.lastError();
                return false;
            }
            while (q.next()) {
                Result r;
                readListed(q, r);
                rows->append(r);
            }
            return true;
        },
        error, nullptr);
}

Store::Outcome Store::quizSubmission(const QString &quizId, qint64 id, Row *row, QString *error)
{
    // Requiring quiz_id as well means an id that belongs to another quiz is not found.
    return lookUp(QStringLiteral("SELECT %1 FROM submissions WHERE id = ? AND quiz_id = ?").arg(QLatin1String(rowColumns)), {id, quizId},
                  [row](const QSqlQuery &q) { readRow(q, *row); }, error);
}

QList<Store::Row> Store::quizSubmissions(const QString &quizId, QString *error)
{
    QList<Row> rows;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            rows.clear();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Ordering by id gives arrival order, oldest first, as the exports list the rows.
            if (!exec(q, QStringLiteral("SELECT %1 FROM submissions WHERE quiz_id = ? ORDER BY id").arg(QLatin1String(rowColumns)), {quizId})) {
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
