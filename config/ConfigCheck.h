#pragma once
// The schema check of a file that is to be opened as the configuration database.

#include <QSqlDatabase>
#include <QString>

namespace configopen {

// Proves that the open connection is a Varnel configuration database this program can use, and
// gives its schema version in *fileVersion. The version comes first: a newer program may have
// changed the tables, and its file then needs that program, not a new default. An older file
// must hold the tables and columns of its own version; the upgrade adds the rest. False with
// *error in words a user can act on.
bool ProveDatabase(QSqlDatabase& db, const QString& path, QString* error, int* fileVersion = nullptr);

}  // namespace configopen
