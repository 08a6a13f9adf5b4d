#pragma once
// The upgrade of a configuration database of an older schema version.

#include <QSqlDatabase>
#include <QString>

namespace configopen {

// Brings a proven file of an older schema version to the current one in one transaction, the new
// version set inside it: whatever fails (a lock, a full disk, a trigger someone added), the
// rollback leaves the file at its old version exactly as it was, and the open is refused with the
// reason in *error. A file below the first version proved to hold the first version's tables, so
// it takes the same steps. A file of the current version is left alone.
bool UpgradeDatabase(QSqlDatabase& db, const QString& path, int fileVersion, QString* error);

}  // namespace configopen
