#pragma once
// The journal mode the configuration database is used in, and the proof that it can be written.
//
// The rollback journal keeps every committed edit in the file itself, so the file alone is the
// whole workspace at every moment: a copy or backup made while the program runs, or a copy made
// from a folder this user cannot write, has every edit. A journal left by a killed program is
// rolled back when the file is next opened. A file an earlier build left in WAL mode is switched
// back at open: SQLite first replays its log, then writes it into the file and removes it.
// synchronous=FULL flushes at each commit, so a commit survives a power cut too; edits come at the
// pace of the user, so one flush per change costs nothing anyone notices.

#include <QSqlDatabase>
#include <QString>

namespace configopen {

// Switches the proven file to its working mode and proves it writable by a real write
// transaction: a log or index left read-only by another user, or a folder that takes no new
// file, is found here rather than at the user's first edit. False with *error.
bool PrepareForWriting(QSqlDatabase& db, const QString& path, QString* error);

}  // namespace configopen
