#pragma once
// How a failure on the configuration database is told to the user: the file named, the cause
// in the database's own words, and advice that fits the cause.

#include <QSqlError>
#include <QString>

namespace configfailure {

// The path between quotation marks, as every message names it.
QString Quoted(const QString& path);
// What to do with a file that is not a Varnel configuration database.
QString Advice(const QString& path);
// The file is open in another Varnel.
QString InUseByVarnel(const QString& path);
// What a statement that failed on the file means for the user, with advice that fits the
// cause. otherwise (%1 the path, %2 the database's words) covers every other cause.
QString FileFailure(const QString& path, const QSqlError& failure, const QString& otherwise);

}  // namespace configfailure
