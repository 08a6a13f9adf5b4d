#include "ConfigDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "ConfigCheck.h"
#include "ConfigDefault.h"
#include "ConfigFailure.h"
#include "ConfigFiles.h"
#include "ConfigJournal.h"
#include "ConfigSql.h"
#include "ConfigUpgrade.h"

using configfailure::Advice;
using configfailure::InUseByVarnel;
using configfailure::Quoted;
using configfiles::SystemText;

namespace {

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
        if (!configopen::WriteDefaultDatabase(absolute, error)) return nullptr;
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

    const QString name = configsql::NewConnectionName();
    bool usable = false;
    {
        configsql::ConnectionGuard guard(name);
        if (!configsql::OpenConnection(name, absolute, &why,
                                       QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs))) {
            *error = QStringLiteral("无法打开配置数据库 %1（%2）。").arg(Quoted(absolute), why);
        } else {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            int fileVersion = 0;
            usable = configopen::ProveDatabase(db, absolute, error, &fileVersion) &&
                     configopen::PrepareForWriting(db, absolute, error) &&
                     configopen::UpgradeDatabase(db, absolute, fileVersion, error);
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
