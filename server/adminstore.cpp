// The store's part for the results area's audit log.

#include "store.h"

#include <QSqlQuery>
#include <QVariant>

bool Store::audit(const QString &userName, const QString &action, const QString &detail, int count, qint64 now, QString *error)
{
    return attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            QSqlQuery q(db);
            // The five values go one per placeholder, in the column order the INSERT names; a
            // failed exec hands the query's last error to failure and makes the lambda return
            // false.
            if (!exec(q, QStringLiteral("INSERT INTO audit_log (at, user_name, action, detail, count) VALUES (?, ?, ?, ?, ?)"),
                      {now, userName, action, detail, count})) {
                failure.error = q.lastError();
                return false;
            }
            return true;
        },
        error, nullptr);
}

QList<Store::AuditEntry> Store::auditLog(const QString &userName, int limit, QString *error)
{
    QList<AuditEntry> list;
    attempt(
        [&](QSqlDatabase &db, Failure &failure) {
            // Cleared first so that, should attempt run the lambda more than once, rows from an
            // earlier run aren't kept.
            list.clear();
            QSqlQuery q(db);
            const bool everyone = userName.isEmpty();
            // Empty userName means every user: the SQL ends "FROM audit_log ORDER BY id DESC LIMIT
            // ?" with values {limit}; for "ann" it is "... WHERE user_name = ? ORDER BY ..." with
            // {"ann", limit}, matching placeholder order. Highest ids come first.
            const QString sql = QStringLiteral("SELECT at, user_name, action, detail, count FROM audit_log%1 ORDER BY id DESC LIMIT ?")
                                    .arg(everyone ? QString() : QStringLiteral(" WHERE user_name = ?"));
            QVariantList values;
            if (!everyone)
                values << userName;
            values << limit;
            if (!exec(q, sql, values)) {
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
