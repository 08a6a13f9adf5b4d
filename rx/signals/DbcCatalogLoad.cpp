/*
 * Turns the workspace's stored DBC files into catalog files: each file's bytes are read with the
 * encoding stored with it. Files the reader refuses are skipped and reported, and LoadCatalog
 * hands what remains to the catalog.
 */
#include "DbcCatalogLoad.h"

#include <string_view>
#include <utility>

DbcReadResult ReadStoredDbc(const StoredDbc& stored) {
    return ReadDbc(std::string_view(stored.Content.constData(), size_t(stored.Content.size())),
                   stored.Encoding.toStdString());
}

size_t DbcSignalCount(const DbcDatabase& database) {
    size_t count = 0;
    for (const DbcMessage& message : database.Messages)
        count += message.Signals.size();
    return count;
}

std::vector<DbcCatalog::File> CatalogFiles(const std::vector<StoredDbc>& stored, QStringList* refused) {
    std::vector<DbcCatalog::File> files;
    files.reserve(stored.size());
    for (const StoredDbc& one : stored) {
        DbcReadResult read = ReadStoredDbc(one);
        if (!read.Ok) {
            // refused may be null, and then refusals go unreported; each entry reads as the file
            // name, then "：", then the reader's reason.
            if (refused) *refused << one.FileName + QStringLiteral("：") + QString::fromStdString(read.Error);
            continue;
        }
        files.push_back(DbcCatalog::File{one.ID, one.FileName, std::move(read.Database)});
    }
    return files;
}

void LoadCatalog(ConfigQuery& q, DbcCatalog& catalog, QStringList* refused) {
    catalog.Set(CatalogFiles(LoadDbcFilesInUse(q), refused));
}
