#include "TxTestSupport.h"

StoredTxRecord StoredRow(const RowSpec& r) {
    StoredTxRecord rec;
    rec.Checked = r.checked;
    rec.MsgID = r.id;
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
