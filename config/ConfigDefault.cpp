#include "ConfigDefault.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cerrno>

#include "ConfigCheck.h"
#include "ConfigDatabase.h"
#include "ConfigFailure.h"
#include "ConfigFiles.h"
#include "ConfigSchema.h"
#include "ConfigSql.h"

using configfailure::Quoted;
using configfiles::SystemText;
using configsql::ConnectionGuard;
using configsql::NewConnectionName;
using configsql::OpenConnection;
using configsql::Run;

namespace {

// Builds the default database in the file temp, in the rollback-journal mode it is used in, so
// that after the commit and the close the file alone holds everything. *why on failure.
bool BuildDefaultDatabase(const QString& temp, QString* why) {
    const QString name = NewConnectionName();
    ConnectionGuard guard(name);
    if (!OpenConnection(name, temp, why)) return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    QSqlError failure;
    if (!Run(db, QStringLiteral("PRAGMA journal_mode=DELETE"), &failure) ||
        !Run(db, QStringLiteral("BEGIN"), &failure)) {
        *why = failure.text();
        return false;
    }
    bool built = true;
    for (const QString& statement : configschema::DefaultDatabaseStatements()) {
        if (!Run(db, statement, &failure)) {
            built = false;
            break;
        }
    }
    built = built &&
            Run(db, QStringLiteral("PRAGMA user_version=%1").arg(ConfigDatabase::kSchemaVersion), &failure) &&
            Run(db, QStringLiteral("COMMIT"), &failure);
    if (!built) {
        *why = failure.text();
        QSqlError ignored;
        Run(db, QStringLiteral("ROLLBACK"), &ignored);
    }
    return built;
}

// Proves the closed default in temp before it gets its name: nothing left in a journal beside it,
// and the file by itself a database of this program's version with all its tables.
bool CheckDefaultDatabase(const QString& temp, QString* why) {
    for (const char* suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(temp + QLatin1String(suffix))) {
            *why = QStringLiteral("关闭后仍留有 ") + QFileInfo(temp).fileName() + QLatin1String(suffix);
            return false;
        }
    }
    const QString name = NewConnectionName();
    ConnectionGuard guard(name);
    if (!OpenConnection(name, temp, why, QStringLiteral("QSQLITE_OPEN_READONLY"))) return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!configopen::ProveDatabase(db, temp, why)) return false;
    QSqlError failure;
    QSqlQuery version;
    if (!Run(db, QStringLiteral("PRAGMA user_version"), &failure, &version) || !version.next() ||
        version.value(0).toInt() != ConfigDatabase::kSchemaVersion) {
        *why = QStringLiteral("写好的文件没有版本号");
        return false;
    }
    return true;
}

}  // namespace

namespace configopen {

bool WriteDefaultDatabase(const QString& path, QString* error) {
    QString why;
    const QString temp = configfiles::MakeTempBeside(path, &why);
    if (temp.isEmpty()) {
        *error = QStringLiteral("无法在 %1 新建默认的配置数据库（%2）：请让当前用户可以写这个文件夹。")
                     .arg(Quoted(path), why);
        return false;
    }
    if (!BuildDefaultDatabase(temp, &why) || !CheckDefaultDatabase(temp, &why)) {
        configfiles::RemoveWithJournals(temp);
        *error = QStringLiteral("无法新建默认的配置数据库 %1（%2）。").arg(Quoted(path), why);
        return false;
    }

    // Under the folder lock no other program publishes here, so a log beside a name that is still
    // free is nobody's working log.
    const int folderLock = configfiles::LockFolder(QFileInfo(path).absolutePath());
    configfiles::PublishResult published = configfiles::PublishResult::AlreadyExists;
    bool orphansMoved = true;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT) {
            published = configfiles::PublishResult::Failed;
            why = SystemText(errno);
        } else {
            orphansMoved = configfiles::MoveOrphanedJournals(path, nullptr, &why);
            if (orphansMoved) published = configfiles::PublishNoReplace(temp, path, &why);
        }
    }
    configfiles::UnlockFolder(folderLock);
    configfiles::RemoveWithJournals(temp);
    if (!orphansMoved) {
        *error = QStringLiteral(
                     "配置数据库 %1 不存在，但旁边留有上次的日志文件，无法把它移开（%2）：它会被当作新建的"
                     "默认数据库的日志改写进去。请把 %3-wal、%3-journal、%3-shm 移走后重新启动 Varnel。")
                     .arg(Quoted(path), why, QFileInfo(path).fileName());
        return false;
    }
    switch (published) {
        case configfiles::PublishResult::Published:
        case configfiles::PublishResult::AlreadyExists:  // another program was quicker: use its file
            return true;
        case configfiles::PublishResult::Failed:
            break;
    }
    *error = QStringLiteral("无法把默认的配置数据库放到 %1（%2）。").arg(Quoted(path), why);
    return false;
}

}  // namespace configopen
