/*
 * File-system helpers around the configuration database file. They flush by name, probe a folder
 * for new files, make a temporary file beside a target and publish it under a name without ever
 * replacing an existing file. They also remove a file with its SQLite companions, move leftover
 * logs aside, and hold an exclusive folder lock. Publishing and moving aside rely on link() or
 * renameat2 with RENAME_NOREPLACE, which fail with EEXIST rather than overwrite.
 * WriteDefaultDatabase takes LockFolder, moves orphaned journals, publishes, then calls
 * UnlockFolder. Failures report errno in words through SystemText.
 */
#include "ConfigFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace configfiles {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Flushes a file (or folder) by name; false with errno set when it cannot.
bool SyncPath(const QString& path, bool directory) {
    const int fd =
        ::open(Native(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // close may change errno, so fsync's errno is kept and put back for the caller.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

}  // namespace

QString SystemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

bool FolderAcceptsNewFiles(const QString& dir, QString* why) {
    // The process id and a random hex number make a clash unlikely, and O_EXCL fails rather than
    // reuse an existing file.
    const QString probe = dir + QStringLiteral("/.varnel-write-test-%1-%2")
                                    .arg(::getpid())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const int fd = ::open(Native(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why) *why = SystemText(errno);
        return false;
    }
    ::close(fd);
    ::unlink(Native(probe).constData());
    return true;
}

QString MakeTempBeside(const QString& target, QString* why) {
    const QFileInfo info(target);
    // Not mkstemp: its 0600 would outlive the rename; the file gets the mode any new file gets.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Mode 0666 is reduced by the umask, as for any new file.
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name clash is retried, up to 100 times. Any other error ends the attempts, and
        // errno is then reported.
        if (errno != EEXIST) break;
    }
    if (why) *why = SystemText(errno);
    return {};
}

PublishResult PublishNoReplace(const QString& temp, const QString& target, QString* why) {
    const QByteArray from = Native(temp);
    const QByteArray to = Native(target);
    PublishResult result = PublishResult::Failed;
    // The content is flushed before it gets the target name, and on failure the temporary file is
    // removed.
    if (!SyncPath(temp, false)) {
        if (why) *why = SystemText(errno);
        ::unlink(from.constData());
        return result;
    }
    // link() never replaces; where the file system has no hard links, renameat2 with
    // RENAME_NOREPLACE gives the same guarantee.
    if (::link(from.constData(), to.constData()) == 0) {
        result = PublishResult::Published;
    } else if (errno == EEXIST) {
        result = PublishResult::AlreadyExists;
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        result = PublishResult::Published;
    } else if (errno == EEXIST) {
        result = PublishResult::AlreadyExists;
    } else if (why) {
        *why = SystemText(errno);
    }
    ::unlink(from.constData());
    // Flushes the folder so that the new entry itself survives a crash.
    if (result == PublishResult::Published) SyncPath(QFileInfo(target).absolutePath(), true);
    return result;
}

void RemoveWithJournals(const QString& path) {
    // The empty suffix removes the file itself; a missing companion is simply skipped.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink(Native(path + QLatin1String(suffix)).constData());
}

namespace {

// Renames from to a free name starting with stem, never over an existing file. The new name, or
// empty with errno set.
QString RenameAside(const QString& from, const QString& stem) {
    const QByteArray source = Native(from);
    // Tries stem, then stem-2, up to stem-999. When all are taken, errno is EEXIST.
    for (int n = 1; n < 1000; ++n) {
        const QString to = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QByteArray target = Native(to);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST) continue;
        // EINVAL or ENOSYS means the flag is unsupported; any other error ends the attempt.
        if (errno != EINVAL && errno != ENOSYS) return {};
        // No RENAME_NOREPLACE on this file system: link() never replaces either.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return to;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

bool MoveOrphanedJournals(const QString& path, QStringList* moved, QString* why) {
    const QByteArray shm = Native(path + QStringLiteral("-shm"));
    // The -shm file is deleted rather than moved aside; its absence is not an error.
    if (::unlink(shm.constData()) != 0 && errno != ENOENT) {
        if (why) *why = path + QStringLiteral("-shm: ") + SystemText(errno);
        return false;
    }
    // Local time to the second, shared by both moved logs.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString orphan = path + QLatin1String(suffix);
        struct stat st {};
        // lstat so that a symbolic link named like a log is itself moved, not the file it points
        // to.
        if (::lstat(Native(orphan).constData(), &st) != 0) {
            if (errno == ENOENT) continue;
            if (why) *why = orphan + QStringLiteral(": ") + SystemText(errno);
            return false;
        }
        const QString aside = RenameAside(orphan, orphan + QStringLiteral(".orphaned-") + stamp);
        if (aside.isEmpty()) {
            if (why) *why = orphan + QStringLiteral(": ") + SystemText(errno);
            return false;
        }
        if (moved) *moved << aside;
    }
    return true;
}

int LockFolder(const QString& dir) {
    const int fd = ::open(Native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc;
    // Waits, blocking, until the lock is free, retrying when a signal interrupts the wait.
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void UnlockFolder(int fd) {
    if (fd >= 0) ::close(fd);  // closing drops the lock
}

}  // namespace configfiles
