#pragma once
// Statements on the configuration database.
//
// Threads: user-interface thread only.

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

class ConfigDatabase;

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
