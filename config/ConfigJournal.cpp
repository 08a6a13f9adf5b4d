/*
 * Puts an opened configuration database into rollback-journal mode with a flush at each commit,
 * then proves it writable by opening and rolling back a write transaction; each failure becomes a
 * message for the user.
 */
#include "ConfigJournal.h"

#include <QSqlQuery>

#include "ConfigFailure.h"
#include "ConfigSql.h"

using configfailure::FileFailure;
using configfailure::Quoted;
using configsql::Run;

namespace {

const char* const kJournalMode = "PRAGMA journal_mode=DELETE";
const char* const kSynchronous = "PRAGMA synchronous=FULL";

}  // namespace

namespace configopen {

bool PrepareForWriting(QSqlDatabase& db, const QString& path, QString* error) {
    const QString otherwise = QStringLiteral("无法写入配置数据库 %1（%2）。");
    QSqlError failure;
    QSqlQuery mode;
    if (!Run(db, QString::fromLatin1(kJournalMode), &failure, &mode)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    // The mode the file is in afterwards: a file another program keeps open in WAL mode stays as
    // it was.
    const QString journal = mode.next() ? mode.value(0).toString() : QString();
    mode.finish();
    if (journal.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral(
                     "无法把配置数据库 %1 切换到回滚日志方式（仍是 “%2”）：另一个程序可能正打开着它。"
                     "请关闭正在使用它的程序，再启动 Varnel。")
                     .arg(Quoted(path), journal);
        return false;
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so a file that cannot be written fails
    // here rather than at the first edit.
    if (!Run(db, QString::fromLatin1(kSynchronous), &failure) ||
        !Run(db, QStringLiteral("BEGIN IMMEDIATE"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    // The trial transaction changed nothing; rolling back ends it and leaves the file as it was.
    if (!Run(db, QStringLiteral("ROLLBACK"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    return true;
}

}  // namespace configopen
