/*
 * Stores the send pages: VLTxPage rows, their fields in VLTxDataGroup and their send rows in
 * VLTxRecord, all tied to a page by PageID. Each operation runs through Purposed, so a
 * DatabaseError leaves with the operation's purpose in front. Operations that run several
 * statements open a ConfigTransaction on db and call Commit only after every statement has
 * succeeded: rewriting a page's rows, deleting a page, replacing its fields, and inserting a page
 * with fields. Reads open a query, walk it to Eof, close it and return the rows in ID order.
 */
#include "TxStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigTransaction.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vltxpage {
const QString kInsert = QStringLiteral("INSERT INTO VLTxPage(PageName, MsgID) VALUES(?, ?)");
const QString kUpdate = QStringLiteral("UPDATE VLTxPage SET PageName=?, MsgID=? WHERE ID=?");
const QString kDelete = QStringLiteral("DELETE FROM VLTxPage WHERE ID=?");
const QString kSelectAll = QStringLiteral("SELECT * FROM VLTxPage ORDER BY ID");
}  // namespace vltxpage

namespace vltxdatagroup {
const QString kInsert = QStringLiteral(
    "INSERT INTO VLTxDataGroup(PageID, DataGroupName, DataGroupType, DataGroupItem) VALUES(?, ?, ?, ?)");
const QString kDeletePage = QStringLiteral("DELETE FROM VLTxDataGroup WHERE PageID=?");
const QString kSelectPage = QStringLiteral("SELECT * FROM VLTxDataGroup WHERE PageID=? ORDER BY ID");
}  // namespace vltxdatagroup

namespace vltxrecord {
// The count is named RecordNum so that CountTxRecords can read it by that field name.
const QString kCount = QStringLiteral("SELECT COUNT(*) AS RecordNum FROM VLTxRecord WHERE PageID=?");
const QString kSelectPage = QStringLiteral("SELECT * FROM VLTxRecord WHERE PageID=? ORDER BY ID");
const QString kDeletePage = QStringLiteral("DELETE FROM VLTxRecord WHERE PageID=?");
const QString kDelete = QStringLiteral("DELETE FROM VLTxRecord WHERE ID=?");
// These three values are written in place of a data-group page's own length, format and type; see
// RewriteTxPage.
const QString kDataGroupDataLen = QStringLiteral("8");
const QString kDataGroupFormat = QStringLiteral("扩展帧");
const QString kDataGroupType = QStringLiteral("数据帧");
// The head names the first dataColumns Data columns; the ones beyond stay null.
QString Insert(int dataColumns) {
    // For example, Insert(2) gives "...TxInterval, Data0, Data1) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?,
    // ?)": eight fixed placeholders plus one per data column, ten in all.
    QString sql = QStringLiteral(
        "INSERT INTO VLTxRecord(PageID, Checked, MsgID, DataLen, Format, Type, Remark, TxInterval");
    for (int k = 0; k < dataColumns; ++k)
        sql += QStringLiteral(", Data%1").arg(k);
    sql += QStringLiteral(") VALUES(?, ?, ?, ?, ?, ?, ?, ?");
    for (int k = 0; k < dataColumns; ++k)
        sql += QStringLiteral(", ?");
    return sql + QLatin1Char(')');
}
}  // namespace vltxrecord

}  // namespace

// ---- VLTxRecord ----

int32_t CountTxRecords(ConfigQuery& q, int32_t pageId) {
    return Purposed(QStringLiteral("读取发送页的行数失败"), [&] {
        q.OpenSql(vltxrecord::kCount, {pageId});
        // With no result row, the count is taken as 0.
        const int32_t count = q.Eof() ? 0 : q.FieldInt(QStringLiteral("RecordNum"));
        q.CloseSql();
        return count;
    });
}

std::vector<StoredTxRecord> LoadTxRecords(ConfigQuery& q, int32_t pageId) {
    return Purposed(QStringLiteral("读取发送页的行失败"), [&] {
        std::vector<StoredTxRecord> rows;
        // Being static, the eight names are built once and reused on every call. Data0 to Data7
        // are also the eight data columns that RewriteTxPage allows at most.
        static const std::array<QString, 8> dataNames = {QStringLiteral("Data0"), QStringLiteral("Data1"),
                                                         QStringLiteral("Data2"), QStringLiteral("Data3"),
                                                         QStringLiteral("Data4"), QStringLiteral("Data5"),
                                                         QStringLiteral("Data6"), QStringLiteral("Data7")};
        for (q.OpenSql(vltxrecord::kSelectPage, {pageId}); !q.Eof(); q.Next()) {
            StoredTxRecord row;
            row.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
            // Values stay as QVariant, so a null column, such as a Data column beyond those last
            // written, can still be told apart from an empty text.
            row.Checked = q.FieldValue(QStringLiteral("Checked"));
            row.MsgID = q.FieldValue(QStringLiteral("MsgID"));
            row.DataLen = q.FieldValue(QStringLiteral("DataLen"));
            for (size_t k = 0; k < dataNames.size(); ++k)
                row.Data[k] = q.FieldValue(dataNames[k]);
            row.Format = q.FieldValue(QStringLiteral("Format"));
            row.Type = q.FieldValue(QStringLiteral("Type"));
            row.Remark = q.FieldValue(QStringLiteral("Remark"));
            row.TxInterval = q.FieldValue(QStringLiteral("TxInterval"));
            rows.push_back(std::move(row));
        }
        q.CloseSql();
        return rows;
    });
}

std::vector<int64_t> RewriteTxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId,
                                   const std::vector<TxRecordTexts>& rows, int dataColumns) {
    return Purposed(QStringLiteral("保存发送页的行失败，数据库中的发送页保持修改前的内容"), [&] {
        // The range is checked before the transaction opens, so a bad count throws with nothing
        // deleted. Its DatabaseError has an empty database text and gets Purposed's prefix like
        // any other.
        if (dataColumns < 0 || dataColumns > 8)
            throw DatabaseError(QStringLiteral("数据列数 %1 不在 0 到 8 之间").arg(dataColumns), QString());
        std::vector<int64_t> ids;
        ids.reserve(rows.size());
        ConfigTransaction transaction(db);
        // Every stored row of the page is deleted and the given rows are inserted anew in their
        // order. The old IDs are gone, and the returned IDs, one per row in the same order,
        // replace them.
        q.ExecuteSql(vltxrecord::kDeletePage, {pageId});
        const QString insert = vltxrecord::Insert(dataColumns);
        // A data-group page's grid has no length, format or type column: its rows are stored as
        // eight-byte extended data frames, whatever the row carries there.
        const bool dataGroupPage = pageId != kBasicTxPageId;
        QVariantList values;
        for (const TxRecordTexts& row : rows) {
            // Assigning rather than appending resets values for each row; appending would carry
            // the previous row's values along. With dataColumns 3, values holds the 8 fixed values
            // plus Data[0] to Data[2], 11 in all, matching the 11 placeholders of insert.
            values = {pageId,
                      row.Checked,
                      row.MsgID,
                      dataGroupPage ? vltxrecord::kDataGroupDataLen : row.DataLen,
                      dataGroupPage ? vltxrecord::kDataGroupFormat : row.Format,
                      dataGroupPage ? vltxrecord::kDataGroupType : row.Type,
                      row.Remark,
                      row.TxInterval};
            for (int k = 0; k < dataColumns; ++k)
                values.append(row.Data[size_t(k)]);
            q.ExecuteSql(insert, values);
            // The ID is read right after its insert, before the next row's insert moves
            // LastInsertId on.
            ids.push_back(q.LastInsertId());
        }
        // Commit is reached only when every delete and insert has succeeded; a throw before it
        // leaves the transaction uncommitted.
        transaction.Commit();
        return ids;
    });
}

void DeleteTxRecord(ConfigQuery& q, int64_t id) {
    Purposed(QStringLiteral("删除发送行失败"), [&] { q.ExecuteSql(vltxrecord::kDelete, {qint64(id)}); });
}

// ---- VLTxPage and VLTxDataGroup ----

namespace {
// A null column reads as a null QString, and any other value as its text.
QString Text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
}  // namespace

std::vector<StoredTxPage> LoadTxPages(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取发送页失败"), [&] {
        std::vector<StoredTxPage> pages;
        // The binding list is empty because kSelectAll has no placeholder.
        for (q.OpenSql(vltxpage::kSelectAll, {}); !q.Eof(); q.Next()) {
            StoredTxPage page;
            page.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
            page.PageName = Text(q.FieldValue(QStringLiteral("PageName")));
            page.MsgID = Text(q.FieldValue(QStringLiteral("MsgID")));
            pages.push_back(std::move(page));
        }
        q.CloseSql();
        return pages;
    });
}

std::vector<TxDataGroupTexts> LoadTxDataGroups(ConfigQuery& q, int64_t pageId) {
    return Purposed(QStringLiteral("读取发送页的字段失败"), [&] {
        std::vector<TxDataGroupTexts> fields;
        for (q.OpenSql(vltxdatagroup::kSelectPage, {qint64(pageId)}); !q.Eof(); q.Next()) {
            TxDataGroupTexts field;
            field.DataGroupName = Text(q.FieldValue(QStringLiteral("DataGroupName")));
            field.DataGroupType = Text(q.FieldValue(QStringLiteral("DataGroupType")));
            field.DataGroupItem = Text(q.FieldValue(QStringLiteral("DataGroupItem")));
            fields.push_back(std::move(field));
        }
        q.CloseSql();
        return fields;
    });
}

void DeleteTxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId) {
    Purposed(QStringLiteral("删除发送页失败"), [&] {
        // The page row, its fields and its send rows are deleted under one transaction and
        // committed together by the single Commit.
        ConfigTransaction transaction(db);
        q.ExecuteSql(vltxpage::kDelete, {pageId});
        q.ExecuteSql(vltxdatagroup::kDeletePage, {pageId});
        q.ExecuteSql(vltxrecord::kDeletePage, {pageId});
        transaction.Commit();
    });
}

void ReplaceTxPageFields(ConfigDatabase& db, ConfigQuery& q, int32_t pageId, const QString& pageName,
                         const QString& msgId, const std::vector<TxDataGroupTexts>& fields) {
    Purposed(QStringLiteral("保存发送页失败，发送页保持修改前的内容"), [&] {
        ConfigTransaction transaction(db);
        // The page's send rows are deleted along with its old fields, so after its fields are
        // replaced the page holds no rows. The page update and the new field rows follow in the
        // same transaction.
        q.ExecuteSql(vltxrecord::kDeletePage, {pageId});
        q.ExecuteSql(vltxdatagroup::kDeletePage, {pageId});
        q.ExecuteSql(vltxpage::kUpdate, {pageName, msgId, pageId});
        for (const TxDataGroupTexts& field : fields)
            q.ExecuteSql(vltxdatagroup::kInsert,
                         {pageId, field.DataGroupName, field.DataGroupType, field.DataGroupItem});
        transaction.Commit();
    });
}

void UpdateTxPage(ConfigQuery& q, int32_t pageId, const QString& pageName, const QString& msgId) {
    Purposed(QStringLiteral("保存发送页失败，发送页保持修改前的内容"), [&] {
        // This is a single statement with no transaction; the page's fields and send rows stay as
        // they are.
        q.ExecuteSql(vltxpage::kUpdate, {pageName, msgId, pageId});
    });
}

int64_t InsertTxPage(ConfigDatabase& db, ConfigQuery& q, const QString& pageName, const QString& msgId,
                     const std::vector<TxDataGroupTexts>& fields) {
    return Purposed(QStringLiteral("保存新的发送页失败"), [&] {
        ConfigTransaction transaction(db);
        q.ExecuteSql(vltxpage::kInsert, {pageName, msgId});
        // The page ID is taken before the field inserts, each of which would move LastInsertId on.
        // Every field row then gets this page's ID as its PageID.
        const int64_t pageId = q.LastInsertId();
        for (const TxDataGroupTexts& field : fields)
            q.ExecuteSql(vltxdatagroup::kInsert,
                         {qint64(pageId), field.DataGroupName, field.DataGroupType, field.DataGroupItem});
        transaction.Commit();
        return pageId;
    });
}
