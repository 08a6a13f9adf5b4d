#include <QSqlError>

#include "ConfigDatabase.h"

ConfigTransaction::ConfigTransaction(ConfigDatabase& db) : db_(db) {
    QSqlDatabase connection = db_.Connection();
    if (!connection.transaction())
        throw DatabaseError(QStringLiteral("无法开始数据库事务"), connection.lastError().text());
}

ConfigTransaction::~ConfigTransaction() {
    if (done_) return;
    // Leaving without Commit(): an error is on its way; the file goes back to how it was.
    QSqlDatabase connection = db_.Connection();
    connection.rollback();
}

void ConfigTransaction::Commit() {
    QSqlDatabase connection = db_.Connection();
    if (!connection.commit())
        throw DatabaseError(QStringLiteral("无法提交数据库事务，修改没有保存"),
                            connection.lastError().text());
    done_ = true;
}
