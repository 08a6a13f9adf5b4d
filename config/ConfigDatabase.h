#pragma once
// The configuration database: one SQLite file (data.mdb) that is the user's whole workspace.
// Every edit is written at once; a change of several statements is all-or-nothing.
//
// Threads: user-interface thread only.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

// Raised when the database rejects a statement or cannot be reached. Handlers catch it at
// their entry and show it through the standard error report.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const QString& what, const QString& databaseText, bool locked = false);
    // A failure of the driver: one that comes from another program holding the file locked is
    // told as that (What names the cause, Locked is set); any other gets what in front.
    static DatabaseError FromSql(const QString& what, const QSqlError& failure);
    QString What;          // what failed, in the program's words
    QString DatabaseText;  // the database's own words
    // Another program (a database browser, say) held the file locked for longer than the short
    // wait: nothing of the change was written, and the same change succeeds once it lets go.
    bool Locked = false;
};

// How long a statement waits for a lock another program holds before it fails as Locked. The
// statements run on the user-interface thread, so this is how long the window can stand still:
// long enough to ride over another program's own commit (a few milliseconds, a flush at most),
// short enough that a held lock shows as an error at once instead of a frozen window.
constexpr int kBusyTimeoutMs = 200;

// Where data.mdb lives for a program in programDir: that folder when it is writable;
// otherwise $XDG_DATA_HOME/varnel (default ~/.local/share/varnel), where a data.mdb standing
// beside the executable is copied on first use (as a database, with every committed edit; when it
// cannot be read consistently, nothing is created and *error says why). Empty result and *error
// set when no usable place exists.
QString LocateConfigDatabase(const QString& programDir, QString* error);

class ConfigDatabase {
public:
    // Opens the database at path. A missing file is first written from the built-in default
    // (atomically; a log left beside the name by a killed program is moved aside, never replayed
    // into it). An existing file is proven (a SQLite database with a schema version the program
    // knows, holding its tables, writable by a real write transaction) and never
    // overwritten; a file of an older schema version is upgraded in one transaction (a failed
    // upgrade leaves it as it was and refuses it). It is used in rollback-journal mode, so the
    // file alone holds every committed edit (a file an earlier build left in WAL mode gets its log
    // written into it first), and a statement waits at most kBusyTimeoutMs for a lock another
    // program holds. A second program on the same file is refused, and so is a second open of a file this
    // program already has open. On failure: nullptr and *error says why in words a user can act on.
    static std::unique_ptr<ConfigDatabase> OpenConfigDatabase(const QString& path, QString* error);

    ~ConfigDatabase();
    ConfigDatabase(const ConfigDatabase&) = delete;
    ConfigDatabase& operator=(const ConfigDatabase&) = delete;

    bool IsOpen() const;
    // Closes the connection and releases the single-instance lock. Query objects made on this
    // database must not be used afterwards.
    void Close();
    const QString& Path() const { return path_; }
    QSqlDatabase Connection() const;

    static constexpr int kSchemaVersion = 5;

private:
    friend class ConfigTransaction;
    using FileId = std::pair<uint64_t, uint64_t>;  // device and inode of the open file
    ConfigDatabase(const QString& path, const QString& connectionName, int lockFd, FileId fileId);
    QString path_;
    QString connectionName_;
    int lockFd_ = -1;
    FileId fileId_;
    int transactionDepth_ = 0;  // open ConfigTransactions, the outermost being 1
};
