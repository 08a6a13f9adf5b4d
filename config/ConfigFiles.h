#pragma once
// File steps behind the configuration database: proving that a folder takes new files, and
// putting a finished file in place without ever replacing one that is already there.

#include <QString>
#include <QStringList>

namespace configfiles {

// The folders an installed package puts its programs in: /usr/bin and /usr/local/bin.
QStringList SystemProgramFolders();

// True when dir is one of folders, also when reached through a link (/bin on a merged /usr) or
// written with a trailing slash or dot segments. An unpacked copy of a package
// (/tmp/root/usr/bin) is not.
bool IsSystemProgramFolder(const QString& dir, const QStringList& folders);

// Where data.mdb lives for a program in programDir. For one of systemFolders, always the user's
// data folder, even when the folder takes new files (root), so that nothing is ever written
// beside an installed program. Otherwise programDir when it takes new files, else the user's
// data folder, where a data.mdb standing beside the program is copied on first use. Empty result
// and *error set when there is no place.
QString LocateDatabase(const QString& programDir, const QStringList& systemFolders, QString* error);

// Really creates (and removes) a file in dir: permission bits alone say nothing for root, a
// read-only mount or an immutable folder. *why gets the system's words when it fails.
bool FolderAcceptsNewFiles(const QString& dir, QString* why);

// A new, empty, uniquely named file beside target (same folder, so it can be linked into place).
// Empty result and *why set on failure.
QString MakeTempBeside(const QString& target, QString* why);

enum class CopyResult { Copied, SourceUnreadable, Failed };

// Copies the database source into dest (a new, empty file) through SQLite's backup API: source is
// opened read-only and read in one read transaction, so the copy holds every committed edit and
// nothing half-written. SourceUnreadable when source cannot be read that way (a journal left by a
// killed program that a read-only connection cannot roll back, a WAL log without its index in a
// folder that takes no new file, a file that is not a database); Failed when dest cannot be
// written. dest is left in rollback-journal mode with nothing beside it. *why gets SQLite's words.
CopyResult CopyDatabase(const QString& source, const QString& dest, QString* why);

enum class PublishResult { Published, AlreadyExists, Failed };

// Flushes temp to disk and gives it the name target unless target exists (then target is left
// as it is). temp is removed in every case; the folder entry is flushed after a publish.
PublishResult PublishNoReplace(const QString& temp, const QString& target, QString* why);

// Removes path and the journal files SQLite may have left beside it.
void RemoveWithJournals(const QString& path);

// Makes room for a new database file at path where none stands. SQLite takes a path-wal or
// path-journal beside the name for its own and replays it into whatever file gets that name, so a
// log left by a program killed while the old file was there would be written into a fresh default.
// Removes path-shm (an index SQLite rebuilds), then renames path-wal and path-journal to
// "<name>.orphaned-<yyyyMMdd-hhmmss>": never deleted, they hold the user's last changes.
// *moved gets the new names; false with *why when one could not be moved.
bool MoveOrphanedJournals(const QString& path, QStringList* moved, QString* why);

// An exclusive lock on a folder, held while a new default is put in place, so that two programs
// starting at once never take the other's fresh log for an orphan. Gives a descriptor for
// UnlockFolder, or -1 where the folder cannot be locked (the step then runs unguarded).
int LockFolder(const QString& dir);
void UnlockFolder(int fd);

QString SystemText(int err);

}  // namespace configfiles
