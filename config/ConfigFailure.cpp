#include "ConfigFailure.h"

#include <QFileInfo>

#include "ConfigDatabase.h"

namespace {

// SQLite's primary result codes, as the Qt driver reports them in QSqlError::nativeErrorCode().
enum SqliteCode {
    kSqlitePerm = 3,
    kSqliteBusy = 5,
    kSqliteLocked = 6,
    kSqliteReadOnly = 8,
    kSqliteIoErr = 10,
    kSqliteCorrupt = 11,
    kSqliteCantOpen = 14,
    kSqliteNotADb = 26,
};

int NativeCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;  // extended codes carry the primary one in the low byte
}

// SQLite may keep part of the database in the -wal and -shm files beside it (a file an earlier
// build left in WAL mode): a file moved away without them loses its last changes, and one left
// behind is taken for the next file's.
QString Companions(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name + QStringLiteral("-wal、") + name + QStringLiteral("-shm");
}

}  // namespace

namespace configfailure {

QString Quoted(const QString& path) {
    return QStringLiteral("“") + path + QStringLiteral("”");
}

QString Advice(const QString& path) {
    return QStringLiteral(
               "文件保持原样：请把它连同旁边的 %1（如果有）一起移走或改名后重新启动 Varnel，"
               "程序会新建默认的配置数据库。")
        .arg(Companions(path));
}

QString InUseByVarnel(const QString& path) {
    return QStringLiteral(
               "配置数据库 %1 正被另一个 Varnel 使用：两个程序同时写会互相覆盖修改。"
               "请先关闭另一个 Varnel，再启动本程序。")
        .arg(Quoted(path));
}

QString FileFailure(const QString& path, const QSqlError& failure, const QString& otherwise) {
    const QString why = failure.text();
    switch (NativeCode(failure)) {
        case kSqliteNotADb:
            return QStringLiteral("配置数据库 %1 不是 SQLite 数据库（%2），不是 Varnel 的配置数据库。")
                       .arg(Quoted(path), why) +
                   Advice(path);
        case kSqliteBusy:
        case kSqliteLocked:
            return QStringLiteral(
                       "配置数据库 %1 正被另一个程序使用（%2）。文件保持原样：请关闭正在使用它的程序，"
                       "再启动 Varnel。")
                .arg(Quoted(path), why);
        case kSqliteCorrupt:
        case kSqliteIoErr:
            return QStringLiteral(
                       "配置数据库 %1 已损坏或读不出来（%2）。文件保持原样：请先把它连同旁边的 %3（如果有）"
                       "复制一份留存，以便日后设法恢复；然后把它们移走或改名后重新启动 Varnel，"
                       "程序会新建默认的配置数据库。")
                .arg(Quoted(path), why, Companions(path));
        case kSqliteReadOnly:
        case kSqliteCantOpen:
        case kSqlitePerm:
            return QStringLiteral(
                       "配置数据库 %1 不能写入（%2）：Varnel 每次修改都要立即写入它。请让当前用户可以写这个"
                       "文件、旁边的 %3（如果有）和它实际所在的文件夹。")
                .arg(Quoted(path), why, Companions(path));
        default:
            return otherwise.arg(Quoted(path), why);
    }
}

}  // namespace configfailure

DatabaseError::DatabaseError(const QString& what, const QString& databaseText, bool locked)
    : std::runtime_error(
          (databaseText.isEmpty() ? what : what + QStringLiteral(": ") + databaseText).toStdString()),
      What(what),
      DatabaseText(databaseText),
      Locked(locked) {}

DatabaseError DatabaseError::FromSql(const QString& what, const QSqlError& failure) {
    const QString words = failure.text().isEmpty() ? QStringLiteral("?") : failure.text();
    const int code = NativeCode(failure);
    if (code == kSqliteBusy || code == kSqliteLocked) {
        return DatabaseError(QStringLiteral("配置数据库正被另一个程序锁住（例如正在修改它的数据库浏览器），"
                                            "等了片刻仍未放开，这次没有读写它。请让那个程序提交或放弃"
                                            "它的修改，或者关闭它，然后再试"),
                             words + QStringLiteral("\n") + what, true);
    }
    return DatabaseError(what, words);
}
