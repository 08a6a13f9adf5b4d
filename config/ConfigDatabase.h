#pragma once
// The configuration database: one SQLite file (data.mdb) that is the user's whole workspace.
// Every edit is written at once; a change of several statements is all-or-nothing.
//
// Threads: user-interface thread only.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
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
    // knows, holding the seven tables, writable by a real write transaction) and never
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

    static constexpr int kSchemaVersion = 2;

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

// A query object (ADOQuery, ADOQueryAssist1, ADOQueryAssist2, one per dialog): one statement
// and, after OpenSql, one open result. Nested walks use different query objects. Every value
// is bound as a parameter ('?' placeholders, in order); an empty QString is bound as an empty
// text, never as NULL. Whatever throws (a statement, a step of a walk, a column read) closes the
// open result first, so no read is left holding the log's snapshot.
class ConfigQuery {
public:
    explicit ConfigQuery(ConfigDatabase& db);

    void ExecuteSql(const QString& sql, const QVariantList& values = {});
    // Runs the statement and stands on the first row (Eof() at once for an empty result).
    void OpenSql(const QString& sql, const QVariantList& values = {});
    void CloseSql();
    bool Eof() const;
    void Next();

    // Column of the current row by name: text (null reads ""), 32-bit integer (the text read as
    // a base-10 number; DatabaseError when it is not one), or the value with null kept.
    QString FieldText(const QString& name) const;
    int32_t FieldInt(const QString& name) const;
    QVariant FieldValue(const QString& name) const;
    // The ID the engine gave the row this query object inserted last.
    int64_t LastInsertId() const;

private:
    void Prepare(const QString& sql, const QVariantList& values);
    void Run(const QString& sql);
    int ColumnIndex(const QString& name) const;
    // Closes the open result and throws; const because a failed column read closes it too.
    [[noreturn]] void Fail(const QString& what, const QString& databaseText) const;
    [[noreturn]] void FailSql(const QString& what, const QSqlError& failure) const;
    ConfigDatabase& db_;
    mutable QSqlQuery query_;
    mutable bool eof_ = true;
    QString preparedSql_;        // the statement query_ holds prepared; run again without a new prepare
    int preparedValues_ = 0;     // how many values preparedSql_ takes
    mutable QSqlRecord record_;  // column names of the open result
    int64_t lastInsertId_ = 0;
};

// All-or-nothing: begins on construction; Commit() makes the change; leaving the scope without
// Commit() (an error was thrown) rolls it back. Transactions nest: the outermost one is the
// database transaction (BEGIN IMMEDIATE, COMMIT, ROLLBACK); one begun inside it is a savepoint, so
// a named operation called by a caller that holds a transaction joins it. An inner Commit() keeps
// its part only for the outer one to commit; an inner rollback undoes its own part, and the error
// it leaves with rolls the outer one back as well unless the caller handles it. They end in the
// reverse order of their beginning. The outermost one takes the write lock at its start, so a lock
// held by another program fails the change (Locked) before any statement of it has run.
class ConfigTransaction {
public:
    explicit ConfigTransaction(ConfigDatabase& db);
    ~ConfigTransaction();
    ConfigTransaction(const ConfigTransaction&) = delete;
    ConfigTransaction& operator=(const ConfigTransaction&) = delete;
    void Commit();

private:
    ConfigDatabase& db_;
    int level_ = 0;  // 1 for the outermost
    bool done_ = false;
};
