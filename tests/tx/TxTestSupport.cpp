/*
 * Turns short row descriptions into stored transmit records for the grid model, and writes
 * data-group pages into the configuration database with prepared SQL. Each page row is inserted
 * before its fields so that its new ID can key them.
 */
#include "TxTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

#include "ConfigDatabase.h"

StoredTxRecord StoredRow(const RowSpec& r) {
    StoredTxRecord rec;
    rec.Checked = r.checked;
    rec.MsgID = r.id;
    // Only the check, identifier and delay vary per row; every row gets length 8 and fixed format
    // and type texts.
    rec.DataLen = QStringLiteral("8");
    rec.Format = QStringLiteral("扩展帧");
    rec.Type = QStringLiteral("数据帧");
    rec.TxInterval = r.delay;
    return rec;
}

void LoadRows(TxGridModel& grid, const std::vector<RowSpec>& rows) {
    std::vector<StoredTxRecord> recs;
    for (const RowSpec& r : rows)
        recs.push_back(StoredRow(r));
    grid.LoadRows(recs);
}

namespace {
void Exec(QSqlQuery& q) {
    // Throwing stops the test at the first failed insert instead of leaving pages without some of
    // their fields.
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}
}  // namespace

std::vector<int64_t> WriteTxPages(ConfigDatabase& db, const std::vector<TxPageDef>& pages) {
    std::vector<int64_t> ids;
    QSqlQuery q(db.Connection());
    for (const TxPageDef& p : pages) {
        // The same query object alternates between two statements, so it is prepared again each
        // time.
        q.prepare("INSERT INTO VLTxPage(PageName, MsgID) VALUES(?, ?)");
        q.addBindValue(p.name);
        q.addBindValue(p.msgId);
        Exec(q);
        // The page's ID must be taken before q is reused for the fields; every field row then
        // binds ids.back().
        ids.push_back(q.lastInsertId().toLongLong());
        for (const TxFieldDef& f : p.fields) {
            q.prepare(
                "INSERT INTO VLTxDataGroup(PageID, DataGroupName, DataGroupType, DataGroupItem) "
                "VALUES(?, ?, ?, ?)");
            q.addBindValue(qint64(ids.back()));
            q.addBindValue(f.name);
            q.addBindValue(f.type);
            q.addBindValue(f.list);
            Exec(q);
        }
    }
    return ids;
}
