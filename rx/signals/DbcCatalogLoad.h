#pragma once
// The catalog's files from the workspace: each stored file in use read again from its bytes with
// the encoding it was imported with.
//
// Threads: user-interface thread only (the database's thread).

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "DbcCatalog.h"
#include "DbcReader.h"
#include "DbcStore.h"

class ConfigQuery;

// A stored file read from its bytes with its stored encoding.
DbcReadResult ReadStoredDbc(const StoredDbc& stored);

// How many signals the database's messages hold.
size_t DbcSignalCount(const DbcDatabase& database);

// The catalog's files made from stored files, in their order; a file the reader refuses (it could
// only be one changed by hand since its import) is left out and named in *refused with the
// reader's reason.
std::vector<DbcCatalog::File> CatalogFiles(const std::vector<StoredDbc>& stored, QStringList* refused);

// Sets catalog to the workspace's files in use. Throws DatabaseError; the catalog is then left
// as it was.
void LoadCatalog(ConfigQuery& q, DbcCatalog& catalog, QStringList* refused);
