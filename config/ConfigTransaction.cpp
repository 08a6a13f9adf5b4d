#include <QSqlError>
#include <QSqlQuery>

#include "ConfigDatabase.h"

namespace {

QString SavepointName(int level) {
    return QStringLiteral("varnel_level_%1").arg(level);
}

// Runs one transaction statement; empty text on success, the database's words otherwise.
QString Exec(const QSqlDatabase& connection, const QString& sql) {
    QSqlQuery q(connection);
    if (q.exec(sql)) return {};
    const QString why = q.lastError().text();
    return why.isEmpty() ? QStringLiteral("?") : why;
}

}  // namespace

ConfigTransaction::ConfigTransaction(ConfigDatabase& db) : db_(db), level_(db.transactionDepth_ + 1) {
    const QString why =
        Exec(db_.Connection(),
             level_ == 1 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT ") + SavepointName(level_));
    if (!why.isEmpty()) throw DatabaseError(QStringLiteral("无法开始数据库事务"), why);
    db_.transactionDepth_ = level_;
}

ConfigTransaction::~ConfigTransaction() {
    // Already ended, or ended with an outer one that was rolled back first.
    if (done_ || db_.transactionDepth_ < level_) return;
    db_.transactionDepth_ = level_ - 1;
    if (!db_.IsOpen()) return;
    // Leaving without Commit(): an error is on its way; this part goes back to how it was. A
    // rollback the engine already made by itself (after some errors) leaves nothing to undo.
    const QSqlDatabase connection = db_.Connection();
    if (level_ == 1) {
        Exec(connection, QStringLiteral("ROLLBACK"));
    } else {
        Exec(connection, QStringLiteral("ROLLBACK TO ") + SavepointName(level_));
        Exec(connection, QStringLiteral("RELEASE ") + SavepointName(level_));
    }
}

void ConfigTransaction::Commit() {
    if (done_ || db_.transactionDepth_ != level_)
        throw DatabaseError(QStringLiteral("数据库事务没有按开始的相反顺序结束，修改没有保存"), QString());
    const QString why =
        Exec(db_.Connection(),
             level_ == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + SavepointName(level_));
    if (!why.isEmpty()) throw DatabaseError(QStringLiteral("无法提交数据库事务，修改没有保存"), why);
    done_ = true;
    db_.transactionDepth_ = level_ - 1;
}
