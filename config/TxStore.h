#pragma once
// The named operations on the transmit tables: VLTxPage, VLTxDataGroup and VLTxRecord, and the
// cascades that keep them consistent. Every operation throws DatabaseError; a multi-statement
// operation runs in one transaction and leaves the file as it was when it fails.

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

class ConfigDatabase;
class ConfigQuery;

// ---- VLTxRecord: the rows of every transmit grid; the basic page is PageID -1 ----
constexpr int32_t kBasicTxPageId = -1;

// One row as read back: null columns stay null (they give empty cells).
struct StoredTxRecord {
    int64_t ID = 0;
    QVariant Checked, MsgID, DataLen;
    std::array<QVariant, 8> Data;
    QVariant Format, Type, Remark, TxInterval;
};
// One row to store: the texts the cells show (an empty cell is an empty text).
struct TxRecordTexts {
    QString Checked, MsgID, DataLen;
    std::array<QString, 8> Data;
    QString Format, Type, Remark, TxInterval;
};

int32_t CountTxRecords(ConfigQuery& q, int32_t pageId);
// The page's rows in stored order (ORDER BY ID).
std::vector<StoredTxRecord> LoadTxRecords(ConfigQuery& q, int32_t pageId);
// Rewrites all rows of a page in one transaction: deletes the page's rows, inserts rows in
// order, and gives the new IDs in row order only after the commit. dataColumns is how many of
// Data0..Data7 are named in the insert (8 for the basic page, the field count for a data-group
// page; the columns beyond stay null). A data-group page (pageId other than kBasicTxPageId)
// stores DataLen "8", Format "扩展帧" and Type "数据帧" in every row, whatever the row holds there.
//
// Each multi-statement operation below joins a ConfigTransaction the caller already holds (as a
// savepoint): its IDs are then final only when the caller's transaction commits.
std::vector<int64_t> RewriteTxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId,
                                   const std::vector<TxRecordTexts>& rows, int dataColumns = 8);
void DeleteTxRecord(ConfigQuery& q, int64_t id);

// ---- VLTxPage and VLTxDataGroup: the data-group pages, each change one transaction ----
// A page as read back (null texts read as empty).
struct StoredTxPage {
    int64_t ID = 0;
    QString PageName, MsgID;
};
struct TxDataGroupTexts;
// Every page in stored order (ORDER BY ID), which is the order of their tabs.
std::vector<StoredTxPage> LoadTxPages(ConfigQuery& q);
// A page's fields in the order they were inserted (ORDER BY ID).
std::vector<TxDataGroupTexts> LoadTxDataGroups(ConfigQuery& q, int64_t pageId);
void DeleteTxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId);
struct TxDataGroupTexts {
    QString DataGroupType, DataGroupName, DataGroupItem;
};
// Changing the fields of an existing transmit page: drops its rows and old fields, updates the
// page row, inserts the new fields in order.
void ReplaceTxPageFields(ConfigDatabase& db, ConfigQuery& q, int32_t pageId, const QString& pageName,
                         const QString& msgId, const std::vector<TxDataGroupTexts>& fields);
// Renaming an existing transmit page or changing its identifier; its fields and rows stay.
void UpdateTxPage(ConfigQuery& q, int32_t pageId, const QString& pageName, const QString& msgId);
// Adding a new transmit page: the page row and its fields in order; gives the page's new ID after
// the commit.
int64_t InsertTxPage(ConfigDatabase& db, ConfigQuery& q, const QString& pageName, const QString& msgId,
                     const std::vector<TxDataGroupTexts>& fields);
