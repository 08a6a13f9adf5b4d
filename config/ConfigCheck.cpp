/*
 * Checks an open connection before it is used as the configuration database, calling on
 * ConfigSchema for which tables and columns each version needs. The file's user_version is read
 * first, and a file newer than kSchemaVersion is refused before any table is examined. Then it
 * lists the tables in sqlite_master. Each table in ConfigTables whose Since is within the file's
 * version must be present and must hold the columns RequiredColumns names for that version. Every
 * refusal sets *error to a message from FileFailure, or to one with Advice appended, and returns
 * false.
 */
#include "ConfigCheck.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

#include "ConfigDatabase.h"
#include "ConfigFailure.h"
#include "ConfigSchema.h"
#include "ConfigSql.h"

using configfailure::Advice;
using configfailure::FileFailure;
using configfailure::Quoted;

namespace configopen {

bool ProveDatabase(QSqlDatabase& db, const QString& path, QString* error, int* fileVersionOut) {
    QSqlError failure;
    QSqlQuery version;
    if (!configsql::Run(db, QStringLiteral("PRAGMA user_version"), &failure, &version) || !version.next()) {
        // Run can succeed while next() finds no row, so the row's own error is used when Run left
        // failure empty.
        if (!failure.isValid()) failure = version.lastError();
        *error = FileFailure(path, failure, QStringLiteral("无法读取配置数据库 %1 的版本（%2）。"));
        return false;
    }
    const int fileVersion = version.value(0).toInt();
    // Ends the version statement before the next statements run on the same connection.
    version.finish();
    if (fileVersionOut) *fileVersionOut = fileVersion;
    if (fileVersion > ConfigDatabase::kSchemaVersion) {
        *error = QStringLiteral(
                     "配置数据库 %1 由更新版本的 Varnel 建立（结构版本 %2，本程序只认识到版本 %3）。"
                     "文件保持原样：请用更新版本的 Varnel 打开它。")
                     .arg(Quoted(path), QString::number(fileVersion),
                          QString::number(ConfigDatabase::kSchemaVersion));  // one pass: a path may hold '%'
        return false;
    }

    QSqlQuery q;
    if (!configsql::Run(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), &failure,
                        &q)) {
        *error = FileFailure(path, failure, QStringLiteral("无法读取配置数据库 %1 的表（%2）。"));
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    // The loop above stops on an error as well as at the end; only lastError tells the two apart.
    if (q.lastError().isValid()) {
        *error = FileFailure(path, q.lastError(), QStringLiteral("无法读取配置数据库 %1 的表（%2）。"));
        return false;
    }
    for (const configschema::TableColumns& table : configschema::ConfigTables()) {
        // A table a later version added is made by the upgrade.
        if (table.Since > std::max(fileVersion, 1)) continue;
        // SQLite names are case-insensitive, so the comparison is too.
        if (!tables.contains(table.Table, Qt::CaseInsensitive)) {
            *error = QStringLiteral("配置数据库 %1 不是 Varnel 的配置数据库：缺少表 %2。")
                         .arg(Quoted(path), table.Table) +
                     Advice(path);
            return false;
        }
        QSqlQuery columns(db);
        columns.setForwardOnly(true);
        const QString cannotRead =
            QStringLiteral("无法读取配置数据库 %1 的表 ") + table.Table + QStringLiteral("（%2）。");
        if (!columns.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"))) {
            *error = FileFailure(path, columns.lastError(), cannotRead);
            return false;
        }
        columns.addBindValue(table.Table);
        if (!columns.exec()) {
            *error = FileFailure(path, columns.lastError(), cannotRead);
            return false;
        }
        QStringList have;
        while (columns.next())
            have << columns.value(0).toString();
        for (const QString& column : configschema::RequiredColumns(table, fileVersion)) {
            if (!have.contains(column, Qt::CaseInsensitive)) {
                *error = QStringLiteral("配置数据库 %1 不是 Varnel 的配置数据库：表 %2 缺少列 %3。")
                             .arg(Quoted(path), table.Table, column) +
                         Advice(path);
                return false;
            }
        }
    }
    return true;
}

}  // namespace configopen
