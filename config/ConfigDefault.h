#pragma once
// The built-in default configuration database, written where none stands.

#include <QString>

namespace configopen {

// Writes the built-in default database to path: built in a temporary file beside it, proven,
// flushed, then linked into place so that a file that appeared meanwhile is never replaced. A
// log left beside the name is moved aside first, so it is never replayed into the new file.
// False with *error in words a user can act on.
bool WriteDefaultDatabase(const QString& path, QString* error);

}  // namespace configopen
