#include "ConfigFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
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
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    if (why) *why = SystemText(errno);
    return {};
}

bool CopyFileContent(const QString& source, const QString& dest, QString* why) {
    const int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (why) *why = SystemText(errno);
        return false;
    }
    const int out = ::open(Native(dest).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        if (why) *why = SystemText(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (ok && ::fsync(out) != 0) ok = false;
    if (!ok && why) *why = SystemText(errno);
    ::close(out);
    ::close(in);
    return ok;
}

PublishResult PublishNoReplace(const QString& temp, const QString& target, QString* why) {
    const QByteArray from = Native(temp);
    const QByteArray to = Native(target);
    PublishResult result = PublishResult::Failed;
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
    if (result == PublishResult::Published) SyncPath(QFileInfo(target).absolutePath(), true);
    return result;
}

void RemoveWithJournals(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink(Native(path + QLatin1String(suffix)).constData());
}

}  // namespace configfiles
