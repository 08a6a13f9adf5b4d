/*
 * Creates, opens and removes the named QSQLITE connections and runs single statements on them,
 * reporting failure through out-parameters instead of exceptions. NewConnectionName gives each
 * connection a distinct name from a process-wide atomic counter, OpenConnection registers and
 * opens it, and a ConnectionGuard closes and removes it when it leaves scope unless Release was
 * called.
 */
#include "ConfigSql.h"

#include <atomic>

namespace configsql {

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("varnel-config-%1").arg(++counter);
}

ConnectionGuard::~ConnectionGuard() {
    if (name_.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool OpenConnection(const QString& name, const QString& path, QString* why, const QString& options) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        *why = QStringLiteral("Qt 的 SQLite 驱动 QSQLITE 不可用");
        return false;
    }
    db.setDatabaseName(path);
    db.setConnectOptions(options);
    if (!db.open()) {
        *why = db.lastError().text();
        return false;
    }
    return true;
}

bool Run(QSqlDatabase& db, const QString& sql, QSqlError* failure, QSqlQuery* result) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *failure = q.lastError();
        return false;
    }
    // Moving the query hands its open result set to the caller.
    if (result) *result = std::move(q);
    return true;
}

bool RunBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, QSqlError* failure) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *failure = q.lastError();
        return false;
    }
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        *failure = q.lastError();
        return false;
    }
    return true;
}

}  // namespace configsql
