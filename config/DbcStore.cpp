/*
 * Named operations on VLDbc, where imported DBC files are stored as blobs with their encoding,
 * import time and in-use flag. Each public function runs through store::Purposed so that a
 * DatabaseError gets a purpose prefix. Reads share Load, which builds StoredDbc rows from
 * whichever select is passed in. ImportDbc replaces a file of the same name inside one
 * ConfigTransaction; the other operations are single statements.
 */
#include "DbcStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigTransaction.h"
#include "StorePurpose.h"

using store::Purposed;

namespace {

namespace vldbc {
const QString kSelect =
    QStringLiteral("SELECT ID, FileName, Content, Encoding, ImportedAt, InUse FROM VLDbc ORDER BY ID");
// Leaves out Content so that a listing does not read the bytes.
const QString kSelectListing =
    QStringLiteral("SELECT ID, FileName, Encoding, ImportedAt, InUse FROM VLDbc ORDER BY ID");
// Off only where the flag says so, as Load reads it.
const QString kSelectInUse = QStringLiteral(
    "SELECT ID, FileName, Content, Encoding, ImportedAt, InUse FROM VLDbc WHERE IFNULL(TRIM(InUse), '')<>'0' "
    "ORDER BY ID");
const QString kCountName = QStringLiteral("SELECT COUNT(*) AS N FROM VLDbc WHERE FileName=?");
const QString kDeleteName = QStringLiteral("DELETE FROM VLDbc WHERE FileName=?");
const QString kInsert = QStringLiteral(
    "INSERT INTO VLDbc (FileName, Content, Encoding, ImportedAt, InUse) VALUES (?, ?, ?, ?, '1')");
const QString kDelete = QStringLiteral("DELETE FROM VLDbc WHERE ID=?");
const QString kUpdateInUse = QStringLiteral("UPDATE VLDbc SET InUse=? WHERE ID=?");
const QString kUpdateEncoding = QStringLiteral("UPDATE VLDbc SET Encoding=? WHERE ID=?");
}  // namespace vldbc

// withContent must agree with whether sql selects Content, because Content is only read when
// withContent is set.
std::vector<StoredDbc> Load(ConfigQuery& q, const QString& sql, bool withContent) {
    std::vector<StoredDbc> files;
    q.OpenSql(sql);
    for (; !q.Eof(); q.Next()) {
        StoredDbc file;
        file.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
        file.FileName = q.FieldText(QStringLiteral("FileName"));
        if (withContent) file.Content = q.FieldValue(QStringLiteral("Content")).toByteArray();
        file.Encoding = q.FieldText(QStringLiteral("Encoding"));
        // Parsed with the same ISODateWithMs format ImportDbc writes; text that does not parse
        // gives an invalid QDateTime.
        file.ImportedAt = QDateTime::fromString(q.FieldText(QStringLiteral("ImportedAt")), Qt::ISODateWithMs);
        // A row added by hand without the flag is in use, as an import makes it.
        file.InUse = q.FieldText(QStringLiteral("InUse")).trimmed() != QLatin1String("0");
        files.push_back(std::move(file));
    }
    q.CloseSql();
    return files;
}

}  // namespace

int64_t ImportDbc(ConfigDatabase& db, ConfigQuery& q, const QString& fileName, const QByteArray& content,
                  const QString& encoding, const QDateTime& importedAt, bool* replaced) {
    return Purposed(QStringLiteral("保存DBC文件失败，工作区中的DBC文件保持原样"), [&] {
        ConfigTransaction transaction(db);
        q.OpenSql(vldbc::kCountName, {fileName});
        // Counted before the delete, so *replaced reports whether the name was present beforehand.
        const bool had = !q.Eof() && q.FieldInt(QStringLiteral("N")) > 0;
        q.CloseSql();
        // Delete then insert instead of an update, so the new row gets a fresh, higher ID and
        // sorts last in the ORDER BY ID reads.
        q.ExecuteSql(vldbc::kDeleteName, {fileName});
        // A QByteArray binds as a blob: the bytes are never read as text on their way in.
        q.ExecuteSql(vldbc::kInsert,
                     {fileName, QVariant(content), encoding, importedAt.toUTC().toString(Qt::ISODateWithMs)});
        // ImportedAt was stored as UTC ISO text with milliseconds, the form Load parses.
        const int64_t id = q.LastInsertId();
        transaction.Commit();
        // Written only after Commit succeeds, so a failed import leaves *replaced as the caller
        // set it.
        if (replaced) *replaced = had;
        return id;
    });
}

std::vector<StoredDbc> LoadDbcFiles(ConfigQuery& q, bool withContent) {
    return Purposed(QStringLiteral("读取DBC文件失败"), [&] {
        return Load(q, withContent ? vldbc::kSelect : vldbc::kSelectListing, withContent);
    });
}

std::vector<StoredDbc> LoadDbcFilesInUse(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取DBC文件失败"), [&] { return Load(q, vldbc::kSelectInUse, true); });
}

void DeleteDbc(ConfigQuery& q, int64_t id) {
    Purposed(QStringLiteral("删除DBC文件失败"), [&] { q.ExecuteSql(vldbc::kDelete, {qint64(id)}); });
}

void SetDbcInUse(ConfigQuery& q, int64_t id, bool inUse) {
    Purposed(QStringLiteral("保存DBC文件的启用设置失败"), [&] {
        // Stored as the text "1" or "0"; Load treats anything but "0" as in use.
        q.ExecuteSql(vldbc::kUpdateInUse, {inUse ? QStringLiteral("1") : QStringLiteral("0"), qint64(id)});
    });
}

void SetDbcEncoding(ConfigQuery& q, int64_t id, const QString& encoding) {
    Purposed(QStringLiteral("保存DBC文件的编码失败"), [&] {
        q.ExecuteSql(vldbc::kUpdateEncoding, {encoding, qint64(id)});
    });
}
