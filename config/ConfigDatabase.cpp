#include "ConfigDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "ConfigFiles.h"
#include "ConfigSchema.h"

using configfiles::SystemText;

namespace {

// WAL keeps every committed transaction across a kill of the process; synchronous=FULL also
// flushes the log at each commit, so a commit survives a power cut too. Edits come at the pace
// of the user, so one flush per change costs nothing anyone notices.
const char* const kJournalMode = "PRAGMA journal_mode=WAL";
const char* const kSynchronous = "PRAGMA synchronous=FULL";

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("varnel-config-%1").arg(++counter);
}

QString Quoted(const QString& path) {
    return QStringLiteral("“") + path + QStringLiteral("”");
}

QString Advice() {
    return QStringLiteral("文件保持原样：请把它移走或改名后重新启动 Varnel，程序会新建默认的配置数据库。");
}

// A connection that is closed and removed when the guard goes, unless released.
class ConnectionGuard {
public:
    explicit ConnectionGuard(const QString& name) : name_(name) {}
    ~ConnectionGuard() {
        if (name_.isEmpty()) return;
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    void Release() { name_.clear(); }

private:
    QString name_;
};

bool OpenConnection(const QString& name, const QString& path, QString* why) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        *why = QStringLiteral("Qt 的 SQLite 驱动 QSQLITE 不可用");
        return false;
    }
    db.setDatabaseName(path);
    if (!db.open()) {
        *why = db.lastError().text();
        return false;
    }
    return true;
}

// Runs one statement; false with the driver's words on failure.
bool Run(QSqlDatabase& db, const QString& sql, QString* why, QSqlQuery* result = nullptr) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *why = q.lastError().text();
        return false;
    }
    if (result) *result = std::move(q);
    return true;
}

// Writes the built-in default database to path: built in a temporary file beside it, flushed,
// then linked into place so that a file that appeared meanwhile is never replaced.
bool WriteDefaultDatabase(const QString& path, QString* error) {
    QString why;
    const QString temp = configfiles::MakeTempBeside(path, &why);
    if (temp.isEmpty()) {
        *error = QStringLiteral("无法在 %1 新建默认的配置数据库（%2）：请让当前用户可以写这个文件夹。")
                     .arg(Quoted(path), why);
        return false;
    }
    bool built = false;
    {
        const QString name = NewConnectionName();
        ConnectionGuard guard(name);
        if (OpenConnection(name, temp, &why)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            built = Run(db, QString::fromLatin1(kJournalMode), &why) && db.transaction();
            if (built) {
                for (const QString& statement : configschema::DefaultDatabaseStatements()) {
                    if (!Run(db, statement, &why)) {
                        built = false;
                        break;
                    }
                }
                built = built &&
                        Run(db, QStringLiteral("PRAGMA user_version=%1").arg(ConfigDatabase::kSchemaVersion),
                            &why) &&
                        db.commit();
                if (!built) {
                    if (why.isEmpty()) why = db.lastError().text();
                    db.rollback();
                }
            } else if (why.isEmpty()) {
                why = db.lastError().text();
            }
        }
    }
    if (!built) {
        configfiles::RemoveWithJournals(temp);
        *error = QStringLiteral("无法新建默认的配置数据库 %1（%2）。").arg(Quoted(path), why);
        return false;
    }
    const configfiles::PublishResult published = configfiles::PublishNoReplace(temp, path, &why);
    configfiles::RemoveWithJournals(temp);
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

// Proves that the open connection is a Varnel configuration database this program can use.
bool ProveDatabase(QSqlDatabase& db, const QString& path, QString* error) {
    QString why;
    QSqlQuery q;
    if (!Run(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), &why, &q)) {
        *error = QStringLiteral("配置数据库 %1 不是 SQLite 数据库（%2），不是 Varnel 的配置数据库。")
                     .arg(Quoted(path), why) +
                 Advice();
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    for (const configschema::TableColumns& table : configschema::ConfigTables()) {
        if (!tables.contains(table.Table, Qt::CaseInsensitive)) {
            *error = QStringLiteral("配置数据库 %1 不是 Varnel 的配置数据库：缺少表 %2。")
                         .arg(Quoted(path), table.Table) +
                     Advice();
            return false;
        }
        QSqlQuery columns(db);
        columns.setForwardOnly(true);
        if (!columns.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"))) {
            *error = QStringLiteral("无法读取配置数据库 %1 的表 %2（%3）。")
                         .arg(Quoted(path), table.Table, columns.lastError().text());
            return false;
        }
        columns.addBindValue(table.Table);
        if (!columns.exec()) {
            *error = QStringLiteral("无法读取配置数据库 %1 的表 %2（%3）。")
                         .arg(Quoted(path), table.Table, columns.lastError().text());
            return false;
        }
        QStringList have;
        while (columns.next())
            have << columns.value(0).toString();
        for (const QString& column : table.Columns) {
            if (!have.contains(column, Qt::CaseInsensitive)) {
                *error = QStringLiteral("配置数据库 %1 不是 Varnel 的配置数据库：表 %2 缺少列 %3。")
                             .arg(Quoted(path), table.Table, column) +
                         Advice();
                return false;
            }
        }
    }
    QSqlQuery version;
    if (!Run(db, QStringLiteral("PRAGMA user_version"), &why, &version) || !version.next()) {
        *error = QStringLiteral("无法读取配置数据库 %1 的版本（%2）。").arg(Quoted(path), why);
        return false;
    }
    const int fileVersion = version.value(0).toInt();
    if (fileVersion > ConfigDatabase::kSchemaVersion) {
        *error = QStringLiteral(
                     "配置数据库 %1 由更新版本的 Varnel 建立（结构版本 %2，本程序只认识到版本 %3）。"
                     "文件保持原样：请用更新版本的 Varnel 打开它。")
                     .arg(Quoted(path))
                     .arg(fileVersion)
                     .arg(ConfigDatabase::kSchemaVersion);
        return false;
    }
    return true;
}

}  // namespace

DatabaseError::DatabaseError(const QString& what, const QString& databaseText)
    : std::runtime_error(
          (databaseText.isEmpty() ? what : what + QStringLiteral(": ") + databaseText).toStdString()),
      What(what),
      DatabaseText(databaseText) {}

ConfigDatabase::ConfigDatabase(const QString& path, const QString& connectionName, int lockFd)
    : path_(path), connectionName_(connectionName), lockFd_(lockFd) {}

ConfigDatabase::~ConfigDatabase() {
    Close();
}

std::unique_ptr<ConfigDatabase> ConfigDatabase::OpenConfigDatabase(const QString& path, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);

    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno != ENOENT) {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(errno));
            return nullptr;
        }
        if (!WriteDefaultDatabase(absolute, error)) return nullptr;
    } else if (S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("配置数据库 %1 是一个文件夹，不是文件。").arg(Quoted(absolute));
        return nullptr;
    }

    // The single-instance lock lives on a descriptor of the database file that stays open until
    // the connection has closed: closing any descriptor of the file would drop SQLite's own
    // (per-process) record locks. Opening it for writing also proves the file writable.
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EROFS || err == EPERM) {
            *error = QStringLiteral(
                         "配置数据库 %1 是只读的（%2）：Varnel 每次修改都要立即写入它。"
                         "请让当前用户可以写这个文件。")
                         .arg(Quoted(absolute), SystemText(err));
        } else {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(err));
        }
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            *error = QStringLiteral(
                         "配置数据库 %1 正被另一个 Varnel 使用：两个程序同时写会互相覆盖修改。"
                         "请先关闭另一个 Varnel，再启动本程序。")
                         .arg(Quoted(absolute));
        } else {
            *error = QStringLiteral("无法锁定配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(err));
        }
        return nullptr;
    }
    auto fail = [fd]() -> std::unique_ptr<ConfigDatabase> {
        ::close(fd);
        return nullptr;
    };

    // Anything that is not a SQLite file is refused before SQLite touches it.
    char header[16] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got < 0) {
        *error = QStringLiteral("无法读取配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(errno));
        return fail();
    }
    if (got > 0 && (got < ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)) {
        *error = QStringLiteral("配置数据库 %1 不是 SQLite 数据库，不是 Varnel 的配置数据库。")
                     .arg(Quoted(absolute)) +
                 Advice();
        return fail();
    }

    // SQLite writes its log beside the database file.
    QString why;
    const QString folder = QFileInfo(absolute).absolutePath();
    if (!configfiles::FolderAcceptsNewFiles(folder, &why)) {
        *error = QStringLiteral(
                     "配置数据库所在的文件夹 %1 是只读的，不能新建文件（%2）：SQLite 要在数据库旁边"
                     "写日志文件。请让当前用户可以写这个文件夹。")
                     .arg(Quoted(folder), why);
        return fail();
    }

    const QString name = NewConnectionName();
    bool usable = false;
    {
        ConnectionGuard guard(name);
        if (!OpenConnection(name, absolute, &why)) {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), why);
        } else {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (ProveDatabase(db, absolute, error)) {
                usable = Run(db, QString::fromLatin1(kJournalMode), &why) &&
                         Run(db, QString::fromLatin1(kSynchronous), &why);
                if (!usable)
                    *error = QStringLiteral("无法写入配置数据库 %1（%2）。").arg(Quoted(absolute), why);
            }
        }
        if (usable) guard.Release();
    }
    // The descriptor goes only after a refused connection has closed.
    if (!usable) return fail();
    return std::unique_ptr<ConfigDatabase>(new ConfigDatabase(absolute, name, fd));
}

bool ConfigDatabase::IsOpen() const {
    return !connectionName_.isEmpty() && QSqlDatabase::database(connectionName_, false).isOpen();
}

void ConfigDatabase::Close() {
    if (!connectionName_.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
        connectionName_.clear();
    }
    // Last: SQLite's locks of this process must be gone before the descriptor closes.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

QSqlDatabase ConfigDatabase::Connection() const {
    return QSqlDatabase::database(connectionName_, false);
}
