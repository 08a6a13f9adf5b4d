#include "ConfigTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include "ConfigDatabase.h"

namespace {

QString SavepointName(int level) {
    return QStringLiteral("varnel_level_%1").arg(level);
}

// Runs one transaction statement; true on success, else false with the driver's error.
bool Exec(const QSqlDatabase& connection, const QString& sql, QSqlError* failure = nullptr) {
    QSqlQuery q(connection);
    if (q.exec(sql)) return true;
    if (failure) *failure = q.lastError();
    return false;
}

}  // namespace

ConfigTransaction::ConfigTransaction(ConfigDatabase& db) : db_(db), level_(db.transactionDepth_ + 1) {
    // Every transaction here writes: taking the write lock at BEGIN waits the busy timeout for a
    // lock another program holds. A deferred BEGIN would take it at the first write, where a
    // transaction that has read already gets no wait at all.
    QSqlError failure;
    if (!Exec(db_.Connection(),
              level_ == 1 ? QStringLiteral("BEGIN IMMEDIATE")
                          : QStringLiteral("SAVEPOINT ") + SavepointName(level_),
              &failure))
        throw DatabaseError::FromSql(QStringLiteral("无法开始数据库事务"), failure);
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
    // A COMMIT that finds readers of another program in the way fails as Locked after the busy
    // timeout; the transaction is then still open and the destructor rolls it back.
    QSqlError failure;
    if (!Exec(db_.Connection(),
              level_ == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + SavepointName(level_),
              &failure))
        throw DatabaseError::FromSql(QStringLiteral("无法提交数据库事务，修改没有保存"), failure);
    done_ = true;
    db_.transactionDepth_ = level_ - 1;
}
