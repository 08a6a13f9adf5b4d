#pragma once
// File steps behind the configuration database: proving that a folder takes new files, and
// putting a finished file in place without ever replacing one that is already there.

#include <QString>

namespace configfiles {

// Really creates (and removes) a file in dir: permission bits alone say nothing for root, a
// read-only mount or an immutable folder. *why gets the system's words when it fails.
bool FolderAcceptsNewFiles(const QString& dir, QString* why);

// A new, empty, uniquely named file beside target (same folder, so it can be linked into place).
// Empty result and *why set on failure.
QString MakeTempBeside(const QString& target, QString* why);

// Copies the bytes of source into the existing file dest, flushed to disk.
bool CopyFileContent(const QString& source, const QString& dest, QString* why);

enum class PublishResult { Published, AlreadyExists, Failed };

// Flushes temp to disk and gives it the name target unless target exists (then target is left
// as it is). temp is removed in every case; the folder entry is flushed after a publish.
PublishResult PublishNoReplace(const QString& temp, const QString& target, QString* why);

// Removes path and the journal files SQLite may have left beside it.
void RemoveWithJournals(const QString& path);

QString SystemText(int err);

}  // namespace configfiles
