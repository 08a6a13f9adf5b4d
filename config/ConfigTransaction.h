#pragma once
// Changes of several statements on the configuration database, all-or-nothing.
//
// Threads: user-interface thread only.

class ConfigDatabase;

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
