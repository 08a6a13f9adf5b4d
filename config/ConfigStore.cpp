/*
 * Named reads, writes and cascading deletes on the VLConfig, VLTx* and VLRx* tables, run through a
 * ConfigQuery with the statements defined once per table. Each public function wraps its work in
 * Purposed, so a DatabaseError thrown inside leaves with the operation's purpose in front and the
 * driver text kept. An operation of several statements opens a ConfigTransaction first and commits
 * last; an exception before Commit leaves the transaction's destructor to roll back. Reads open a
 * result with OpenSql, walk it with Eof and Next, and close it with CloseSql before returning.
 */
#include "ConfigStore.h"

#include "ConfigDatabase.h"

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlconfig {
// The readers take only the first row, so with several rows the lowest ID wins.
const QString kSelect = QStringLiteral("SELECT * FROM VLConfig ORDER BY ID");
// No WHERE: the one row (or every row, should the table hold more) takes the settings.
const QString kUpdatePort = QStringLiteral("UPDATE VLConfig SET COM=?, BaudRate=?");
// Like kUpdatePort, this has no WHERE and writes every row.
const QString kUpdateLook =
    QStringLiteral("UPDATE VLConfig SET Kind=?, NativeStyle=?, SkinName=?, UseSkins=?");
}  // namespace vlconfig

namespace vltxpage {
const QString kInsert = QStringLiteral("INSERT INTO VLTxPage(PageName, MsgID) VALUES(?, ?)");
const QString kUpdate = QStringLiteral("UPDATE VLTxPage SET PageName=?, MsgID=? WHERE ID=?");
const QString kDelete = QStringLiteral("DELETE FROM VLTxPage WHERE ID=?");
}  // namespace vltxpage

namespace vltxdatagroup {
const QString kInsert = QStringLiteral(
    "INSERT INTO VLTxDataGroup(PageID, DataGroupName, DataGroupType, DataGroupItem) VALUES(?, ?, ?, ?)");
// Used by both DeleteTxPage and ReplaceTxPageFields to drop all data groups of one page.
const QString kDeletePage = QStringLiteral("DELETE FROM VLTxDataGroup WHERE PageID=?");
}  // namespace vltxdatagroup

namespace vltxrecord {
// CountTxRecords reads the result by the alias RecordNum.
const QString kCount = QStringLiteral("SELECT COUNT(*) AS RecordNum FROM VLTxRecord WHERE PageID=?");
const QString kSelectPage = QStringLiteral("SELECT * FROM VLTxRecord WHERE PageID=? ORDER BY ID");
const QString kDeletePage = QStringLiteral("DELETE FROM VLTxRecord WHERE PageID=?");
const QString kDelete = QStringLiteral("DELETE FROM VLTxRecord WHERE ID=?");
// Fixed length, format and type stored for every row of a data-group page in place of the row's
// own values.
const QString kDataGroupDataLen = QStringLiteral("8");
const QString kDataGroupFormat = QStringLiteral("扩展帧");
const QString kDataGroupType = QStringLiteral("数据帧");
// The head names the first dataColumns Data columns; the ones beyond stay null.
QString Insert(int dataColumns) {
    QString sql = QStringLiteral(
        "INSERT INTO VLTxRecord(PageID, Checked, MsgID, DataLen, Format, Type, Remark, TxInterval");
    // Example: dataColumns 2 gives "...TxInterval, Data0, Data1) VALUES(" followed by eight fixed
    // placeholders and two more, ten in all.
    for (int k = 0; k < dataColumns; ++k)
        sql += QStringLiteral(", Data%1").arg(k);
    sql += QStringLiteral(") VALUES(?, ?, ?, ?, ?, ?, ?, ?");
    for (int k = 0; k < dataColumns; ++k)
        sql += QStringLiteral(", ?");
    return sql + QLatin1Char(')');
}
}  // namespace vltxrecord

namespace vlrxpage {
const QString kDelete = QStringLiteral("DELETE FROM VLRxPage WHERE ID=?");
}  // namespace vlrxpage

namespace vlrxchart {
const QString kDelete = QStringLiteral("DELETE FROM VLRxChart WHERE ID=?");
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxChart WHERE PageID=?");
}  // namespace vlrxchart

namespace vlrxseries {
const QString kDelete = QStringLiteral("DELETE FROM VLRxSeries WHERE ID=?");
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxSeries WHERE PageID=?");
const QString kDeleteChart = QStringLiteral("DELETE FROM VLRxSeries WHERE ChartID=?");
}  // namespace vlrxseries

// Runs work; a DatabaseError leaves it with the operation's purpose in front.
template <typename Work>
auto Purposed(const QString& purpose, Work&& work) -> decltype(work()) {
    // Only DatabaseError is caught; any other exception passes through unchanged.
    try {
        return work();
    } catch (const DatabaseError& e) {
        // The new message is the purpose followed by the old message in full-width parentheses,
        // and the driver text is carried over unchanged; a nested Purposed call adds a further
        // prefix.
        throw DatabaseError(purpose + QStringLiteral("（") + e.What + QStringLiteral("）"), e.DatabaseText);
    }
}

// Booleans are stored as the text "1" or "0"; ReadLookAndFeel reads them back as nonzero integers.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// ---- VLConfig ----

std::optional<PortSettings> ReadPortSettings(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取串口设置失败"), [&]() -> std::optional<PortSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<PortSettings> settings;
        // Eof right after OpenSql means VLConfig has no row; the empty optional leaves the default
        // to the caller.
        if (!q.Eof())
            settings =
                PortSettings{q.FieldText(QStringLiteral("COM")), q.FieldInt(QStringLiteral("BaudRate"))};
        q.CloseSql();
        return settings;
    });
}

void WritePortSettings(ConfigQuery& q, const QString& com, int32_t baudRate) {
    Purposed(QStringLiteral("保存串口设置失败"), [&] {
        // The baud rate is bound as text.
        q.ExecuteSql(vlconfig::kUpdatePort, {com, QString::number(baudRate)});
    });
}

std::optional<LookAndFeelSettings> ReadLookAndFeel(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取界面风格失败"), [&]() -> std::optional<LookAndFeelSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<LookAndFeelSettings> settings;
        if (!q.Eof()) {
            settings = LookAndFeelSettings{
                q.FieldInt(QStringLiteral("Kind")), q.FieldInt(QStringLiteral("NativeStyle")) != 0,
                q.FieldText(QStringLiteral("SkinName")), q.FieldInt(QStringLiteral("UseSkins")) != 0};
        }
        q.CloseSql();
        return settings;
    });
}

void WriteLookAndFeel(ConfigQuery& q, const LookAndFeelSettings& s) {
    Purposed(QStringLiteral("保存界面风格失败"), [&] {
        q.ExecuteSql(vlconfig::kUpdateLook,
                     {QString::number(s.Kind), Flag(s.NativeStyle), s.SkinName, Flag(s.UseSkins)});
    });
}

// ---- VLTxRecord ----

int32_t CountTxRecords(ConfigQuery& q, int32_t pageId) {
    return Purposed(QStringLiteral("读取发送页的行数失败"), [&] {
        q.OpenSql(vltxrecord::kCount, {pageId});
        // COUNT(*) yields one row; the Eof guard gives 0 should none come back.
        const int32_t count = q.Eof() ? 0 : q.FieldInt(QStringLiteral("RecordNum"));
        q.CloseSql();
        return count;
    });
}

std::vector<StoredTxRecord> LoadTxRecords(ConfigQuery& q, int32_t pageId) {
    return Purposed(QStringLiteral("读取发送页的行失败"), [&] {
        std::vector<StoredTxRecord> rows;
        // Built once; index k reads column Data<k>.
        static const std::array<QString, 8> dataNames = {QStringLiteral("Data0"), QStringLiteral("Data1"),
                                                         QStringLiteral("Data2"), QStringLiteral("Data3"),
                                                         QStringLiteral("Data4"), QStringLiteral("Data5"),
                                                         QStringLiteral("Data6"), QStringLiteral("Data7")};
        for (q.OpenSql(vltxrecord::kSelectPage, {pageId}); !q.Eof(); q.Next()) {
            StoredTxRecord row;
            row.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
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
    return Purposed(QStringLiteral("保存发送页的行失败，发送页保持修改前的内容"), [&] {
        // Checked before the transaction begins, so an out-of-range count throws, with the purpose
        // prefix, without touching the file.
        if (dataColumns < 0 || dataColumns > 8)
            throw DatabaseError(QStringLiteral("数据列数 %1 不在 0 到 8 之间").arg(dataColumns), QString());
        std::vector<int64_t> ids;
        ids.reserve(rows.size());
        ConfigTransaction transaction(db);
        // Delete-all-then-insert: each row gets a new ID, and ids returns them in the order of
        // rows so the caller can map each row to its stored ID. A failed insert throws, and the
        // transaction's rollback brings the old rows back.
        q.ExecuteSql(vltxrecord::kDeletePage, {pageId});
        const QString insert = vltxrecord::Insert(dataColumns);
        // A data-group page's grid has no length, format or type column: its rows are stored as
        // eight-byte extended data frames, whatever the row carries there.
        const bool dataGroupPage = pageId != kBasicTxPageId;
        QVariantList values;
        for (const TxRecordTexts& row : rows) {
            values = {pageId,
                      row.Checked,
                      row.MsgID,
                      dataGroupPage ? vltxrecord::kDataGroupDataLen : row.DataLen,
                      dataGroupPage ? vltxrecord::kDataGroupFormat : row.Format,
                      dataGroupPage ? vltxrecord::kDataGroupType : row.Type,
                      row.Remark,
                      row.TxInterval};
            // Entries of row.Data at index dataColumns and beyond are not stored.
            for (int k = 0; k < dataColumns; ++k)
                values.append(row.Data[size_t(k)]);
            q.ExecuteSql(insert, values);
            // Read right after each insert, before the next statement replaces the last insert ID.
            ids.push_back(q.LastInsertId());
        }
        transaction.Commit();
        return ids;
    });
}

void DeleteTxRecord(ConfigQuery& q, int64_t id) {
    // A single statement, so no transaction is needed.
    Purposed(QStringLiteral("删除发送行失败"), [&] { q.ExecuteSql(vltxrecord::kDelete, {qint64(id)}); });
}

// ---- Cascades ----

void DeleteTxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId) {
    Purposed(QStringLiteral("删除发送页失败"), [&] {
        ConfigTransaction transaction(db);
        // The page, then its data groups, then its records; all three deletes commit together or
        // not at all.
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
        // Replacing a page's fields also clears its stored records; the page row itself is
        // updated, not deleted, so pageId stays valid.
        q.ExecuteSql(vltxrecord::kDeletePage, {pageId});
        q.ExecuteSql(vltxdatagroup::kDeletePage, {pageId});
        q.ExecuteSql(vltxpage::kUpdate, {pageName, msgId, pageId});
        for (const TxDataGroupTexts& field : fields)
            q.ExecuteSql(vltxdatagroup::kInsert,
                         {pageId, field.DataGroupName, field.DataGroupType, field.DataGroupItem});
        transaction.Commit();
    });
}

int64_t InsertTxPage(ConfigDatabase& db, ConfigQuery& q, const QString& pageName, const QString& msgId,
                     const std::vector<TxDataGroupTexts>& fields) {
    return Purposed(QStringLiteral("保存新的发送页失败"), [&] {
        ConfigTransaction transaction(db);
        q.ExecuteSql(vltxpage::kInsert, {pageName, msgId});
        // The new page's ID is taken before any data group is inserted, since each data group is
        // bound to it.
        const int64_t pageId = q.LastInsertId();
        for (const TxDataGroupTexts& field : fields)
            q.ExecuteSql(vltxdatagroup::kInsert,
                         {qint64(pageId), field.DataGroupName, field.DataGroupType, field.DataGroupItem});
        transaction.Commit();
        return pageId;
    });
}

void DeleteRxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId) {
    Purposed(QStringLiteral("删除接收页失败"), [&] {
        ConfigTransaction transaction(db);
        // The page, its charts and all series of the page, in one transaction.
        q.ExecuteSql(vlrxpage::kDelete, {pageId});
        q.ExecuteSql(vlrxchart::kDeletePage, {pageId});
        q.ExecuteSql(vlrxseries::kDeletePage, {pageId});
        transaction.Commit();
    });
}

void DeleteRxChart(ConfigDatabase& db, ConfigQuery& q, int32_t chartId) {
    Purposed(QStringLiteral("删除图表失败"), [&] {
        ConfigTransaction transaction(db);
        q.ExecuteSql(vlrxchart::kDelete, {chartId});
        // Only the series of this chart go; the other charts of the page keep theirs.
        q.ExecuteSql(vlrxseries::kDeleteChart, {chartId});
        transaction.Commit();
    });
}

void DeleteRxSeries(ConfigQuery& q, int64_t seriesId) {
    // A single statement, so no transaction is needed.
    Purposed(QStringLiteral("删除曲线失败"), [&] { q.ExecuteSql(vlrxseries::kDelete, {qint64(seriesId)}); });
}
