#pragma once
// The named operations on VLDbc: the DBC files imported into the workspace. A file's bytes are
// kept exactly as read (a blob, never converted to text), with the encoding it was read with, so
// that a GB18030 or Windows-1252 file reads the same after a restart and on another machine.
// Every operation throws DatabaseError.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

class ConfigDatabase;
class ConfigQuery;

struct StoredDbc {
    int64_t ID = 0;
    QString FileName;      // the file's name without its folder, as imported
    QByteArray Content;    // empty when loaded without content
    QString Encoding;      // what the reader was asked for: "GB18030", "Windows-1252" or "UTF-8"
    QDateTime ImportedAt;  // UTC
    bool InUse = true;
};

// Stores a file in use. One of the same name is replaced, in one transaction: the new row comes
// last, so the file counts as the latest import. Returns the new row's ID; *replaced tells
// whether a file of that name was there.
int64_t ImportDbc(ConfigDatabase& db, ConfigQuery& q, const QString& fileName, const QByteArray& content,
                  const QString& encoding, const QDateTime& importedAt, bool* replaced = nullptr);

// Every stored file in import order; withContent false leaves Content empty (a listing).
std::vector<StoredDbc> LoadDbcFiles(ConfigQuery& q, bool withContent = true);
// The files in use, in import order, with their bytes.
std::vector<StoredDbc> LoadDbcFilesInUse(ConfigQuery& q);

void DeleteDbc(ConfigQuery& q, int64_t id);
void SetDbcInUse(ConfigQuery& q, int64_t id, bool inUse);
// Changes the encoding a stored file is read with (its bytes stay as they are).
void SetDbcEncoding(ConfigQuery& q, int64_t id, const QString& encoding);
