#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>

#include "ConfigDatabase.h"
#include "ConfigFiles.h"

namespace configfiles {

namespace {

// A plain SQLite connection, closed when it goes.
class Connection {
public:
    Connection(const QString& path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) == SQLITE_OK)
            sqlite3_extended_result_codes(db_, 1);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* Get() const { return db_; }
    bool Opened() const { return db_ && sqlite3_errcode(db_) == SQLITE_OK; }
    QString Words() const {
        return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

CopyResult CopyDatabase(const QString& source, const QString& dest, QString* why) {
    QString ignored;
    if (!why) why = &ignored;
    Connection from(source, SQLITE_OPEN_READONLY);
    if (!from.Opened()) {
        *why = from.Words();
        return CopyResult::SourceUnreadable;
    }
    // Another program may be in the middle of a commit on the source.
    sqlite3_busy_timeout(from.Get(), 1000);
    // The read proves the source a database that can be read consistently before anything is
    // written: a hot journal or an unreadable log fails here.
    if (sqlite3_exec(from.Get(), "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        *why = from.Words();
        return CopyResult::SourceUnreadable;
    }

    Connection to(dest, SQLITE_OPEN_READWRITE);
    if (!to.Opened()) {
        *why = to.Words();
        return CopyResult::Failed;
    }
    sqlite3_backup* backup = sqlite3_backup_init(to.Get(), "main", from.Get(), "main");
    if (!backup) {
        *why = to.Words();
        return CopyResult::Failed;
    }
    // One step copies every page under one read transaction of the source: a consistent copy.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = stepped != SQLITE_DONE ? stepped : finished;
        *why = QString::fromUtf8(sqlite3_errstr(code));
        // A source that another program holds locked or that turns out broken page by page is
        // not readable as a whole; anything else failed on the writing side.
        switch (code & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                return CopyResult::SourceUnreadable;
            default:
                return CopyResult::Failed;
        }
    }
    // The copy takes the source's header, which says WAL for a file an earlier build left in that
    // mode: the copy is put in rollback-journal mode here, so it is complete by itself.
    if (sqlite3_exec(to.Get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *why = to.Words();
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

}  // namespace configfiles
