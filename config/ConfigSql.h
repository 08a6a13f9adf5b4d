#pragma once
// The Qt Sql connections behind the configuration database, and the statements the steps of
// opening run on them before the database is handed out.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace configsql {

// A connection name no other connection of this process has.
QString NewConnectionName();

// A connection that is closed and removed when the guard goes, unless released.
class ConnectionGuard {
public:
    explicit ConnectionGuard(const QString& name) : name_(name) {}
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;
    void Release() { name_.clear(); }

private:
    QString name_;
};

// Adds the connection name on path with the driver's options and opens it; false with *why.
bool OpenConnection(const QString& name, const QString& path, QString* why, const QString& options = {});

// Runs one statement; false with the driver's error on failure.
bool Run(QSqlDatabase& db, const QString& sql, QSqlError* failure, QSqlQuery* result = nullptr);

// Runs one statement with its values bound in order; false with the driver's error on failure.
bool RunBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, QSqlError* failure);

}  // namespace configsql
