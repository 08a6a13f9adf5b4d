#include "ConfigDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "ConfigFiles.h"
#include "ConfigSchema.h"

using configfiles::SystemText;

namespace {

// The rollback journal keeps every committed edit in the file itself, so the file alone is the
// whole workspace at every moment: a copy or backup made while the program runs, or a copy made
// from a folder this user cannot write, has every edit. A journal left by a killed program is
// rolled back when the file is next opened. A file an earlier build left in WAL mode is switched
// back at open: SQLite first replays its log, then writes it into the file and removes it.
// synchronous=FULL flushes at each commit, so a commit survives a power cut too; edits come at the
// pace of the user, so one flush per change costs nothing anyone notices.
const char* const kJournalMode = "PRAGMA journal_mode=DELETE";
const char* const kSynchronous = "PRAGMA synchronous=FULL";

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

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("varnel-config-%1").arg(++counter);
}

QString Quoted(const QString& path) {
    return QStringLiteral("“") + path + QStringLiteral("”");
}

// SQLite may keep part of the database in the -wal and -shm files beside it (a file an earlier
// build left in WAL mode): a file moved away without them loses its last changes, and one left
// behind is taken for the next file's.
QString Companions(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name + QStringLiteral("-wal、") + name + QStringLiteral("-shm");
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

int NativeCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;  // extended codes carry the primary one in the low byte
}

// What a statement that failed on the file means for the user, with advice that fits the
// cause. otherwise (%1 the path, %2 the database's words) covers every other cause.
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

bool OpenConnection(const QString& name, const QString& path, QString* why, const QString& options = {}) {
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

// Runs one statement; false with the driver's error on failure.
bool Run(QSqlDatabase& db, const QString& sql, QSqlError* failure, QSqlQuery* result = nullptr) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *failure = q.lastError();
        return false;
    }
    if (result) *result = std::move(q);
    return true;
}

// Runs one statement with its values bound in order; false with the driver's error on failure.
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

// Proves that the open connection is a Varnel configuration database this program can use, and
// gives its schema version in *fileVersion. The version comes first: a newer program may have
// changed the tables, and its file then needs that program, not a new default. An older file
// must hold the tables and columns of its own version; the upgrade adds the rest.
bool ProveDatabase(QSqlDatabase& db, const QString& path, QString* error, int* fileVersionOut = nullptr) {
    QSqlError failure;
    QSqlQuery version;
    if (!Run(db, QStringLiteral("PRAGMA user_version"), &failure, &version) || !version.next()) {
        if (!failure.isValid()) failure = version.lastError();
        *error = FileFailure(path, failure, QStringLiteral("无法读取配置数据库 %1 的版本（%2）。"));
        return false;
    }
    const int fileVersion = version.value(0).toInt();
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
    if (!Run(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), &failure, &q)) {
        *error = FileFailure(path, failure, QStringLiteral("无法读取配置数据库 %1 的表（%2）。"));
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    if (q.lastError().isValid()) {
        *error = FileFailure(path, q.lastError(), QStringLiteral("无法读取配置数据库 %1 的表（%2）。"));
        return false;
    }
    for (const configschema::TableColumns& table : configschema::ConfigTables()) {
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

// Switches the proven file to its working mode and proves it writable by a real write
// transaction: a log or index left read-only by another user, or a folder that takes no new
// file, is found here rather than at the user's first edit.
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
    if (!Run(db, QString::fromLatin1(kSynchronous), &failure) ||
        !Run(db, QStringLiteral("BEGIN IMMEDIATE"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    if (!Run(db, QStringLiteral("ROLLBACK"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    return true;
}

// Brings a proven file of an older schema version to the current one in one transaction, the new
// version set inside it: whatever fails (a lock, a full disk, a trigger someone added), the
// rollback leaves the file at its old version exactly as it was, and the open is refused with the
// reason. A file below the first version proved to hold the first version's tables, so it takes
// the same steps. A file of the current version is left alone.
bool UpgradeDatabase(QSqlDatabase& db, const QString& path, int fileVersion, QString* error) {
    const int current = ConfigDatabase::kSchemaVersion;
    if (fileVersion >= current) return true;
    const QString otherwise = QStringLiteral("无法把配置数据库 %1 从结构版本 ") +
                              QString::number(fileVersion) + QStringLiteral(" 升级到结构版本 ") +
                              QString::number(current) +
                              QStringLiteral("（%2）。文件保持原样，没有任何改动。");
    QSqlError failure;
    if (!Run(db, QStringLiteral("BEGIN IMMEDIATE"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    bool upgraded = true;
    for (int version = std::max(fileVersion, 1) + 1; upgraded && version <= current; ++version) {
        for (const configschema::UpgradeStatement& statement : configschema::UpgradeStatements(version)) {
            if (!RunBound(db, statement.Sql, statement.Values, &failure)) {
                upgraded = false;
                break;
            }
        }
    }
    upgraded = upgraded && Run(db, QStringLiteral("PRAGMA user_version=%1").arg(current), &failure) &&
               Run(db, QStringLiteral("COMMIT"), &failure);
    if (!upgraded) {
        QSqlError ignored;
        Run(db, QStringLiteral("ROLLBACK"), &ignored);
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    return true;
}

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
// and the file by itself a database of this program's version with the seven tables.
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
    if (!ProveDatabase(db, temp, why)) return false;
    QSqlError failure;
    QSqlQuery version;
    if (!Run(db, QStringLiteral("PRAGMA user_version"), &failure, &version) || !version.next() ||
        version.value(0).toInt() != ConfigDatabase::kSchemaVersion) {
        *why = QStringLiteral("写好的文件没有版本号");
        return false;
    }
    return true;
}

// Writes the built-in default database to path: built in a temporary file beside it, proven,
// flushed, then linked into place so that a file that appeared meanwhile is never replaced. A
// log left beside the name is moved aside first, so it is never replayed into the new file.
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

// The files this process holds open through ConfigDatabase. Closing any descriptor of such a
// file drops every POSIX lock this process holds on it, SQLite's included, so a second open of
// the same file is refused before a descriptor of it is ever opened.
std::mutex& HeldFilesLock() {
    static std::mutex lock;
    return lock;
}
std::set<std::pair<uint64_t, uint64_t>>& HeldFiles() {
    static std::set<std::pair<uint64_t, uint64_t>> held;
    return held;
}
bool IsHeld(const std::pair<uint64_t, uint64_t>& id) {
    std::lock_guard<std::mutex> guard(HeldFilesLock());
    return HeldFiles().count(id) != 0;
}
std::pair<uint64_t, uint64_t> FileIdOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

}  // namespace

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

ConfigDatabase::ConfigDatabase(const QString& path, const QString& connectionName, int lockFd, FileId fileId)
    : path_(path), connectionName_(connectionName), lockFd_(lockFd), fileId_(fileId) {}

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
        if (::stat(native.constData(), &st) != 0) {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(errno));
            return nullptr;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("配置数据库 %1 是一个文件夹，不是文件。").arg(Quoted(absolute));
        return nullptr;
    }
    if (IsHeld(FileIdOf(st))) {
        *error = InUseByVarnel(absolute);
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
    if (::fstat(fd, &st) != 0) {
        *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), SystemText(errno));
        ::close(fd);
        return nullptr;
    }
    const FileId fileId = FileIdOf(st);
    if (IsHeld(fileId)) {
        // The name was given to a file this process holds between the check and the open: this
        // descriptor is left open, since closing it would drop the locks of the open connection.
        *error = InUseByVarnel(absolute);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            *error = InUseByVarnel(absolute);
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
                 Advice(absolute);
        return fail();
    }

    // SQLite writes its log beside the file it finally reaches, a symbolic link followed.
    QString why;
    const QString real = QFileInfo(absolute).canonicalFilePath();
    const QString folder = QFileInfo(real.isEmpty() ? absolute : real).absolutePath();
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
        if (!OpenConnection(name, absolute, &why,
                            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs))) {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), why);
        } else {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            int fileVersion = 0;
            usable = ProveDatabase(db, absolute, error, &fileVersion) &&
                     PrepareForWriting(db, absolute, error) &&
                     UpgradeDatabase(db, absolute, fileVersion, error);
        }
        if (usable) guard.Release();
    }
    // The descriptor goes only after a refused connection has closed.
    if (!usable) return fail();
    {
        std::lock_guard<std::mutex> guard(HeldFilesLock());
        HeldFiles().insert(fileId);
    }
    return std::unique_ptr<ConfigDatabase>(new ConfigDatabase(absolute, name, fd, fileId));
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
    transactionDepth_ = 0;  // closing the connection rolled back whatever was open
    // Last: SQLite's locks of this process must be gone before the descriptor closes.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        std::lock_guard<std::mutex> guard(HeldFilesLock());
        HeldFiles().erase(fileId_);
    }
}

QSqlDatabase ConfigDatabase::Connection() const {
    return QSqlDatabase::database(connectionName_, false);
}
