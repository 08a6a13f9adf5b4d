/*
 * Binds one transmit page's grid model to the configuration database. Load fills the grid from the
 * stored rows, each RowPosted signal from the grid triggers a rewrite of the whole page, and
 * DeleteRow removes the stored record before the row leaves the model. Each database call runs in
 * a try block: a DatabaseError goes to the prompter's error report and becomes a false return.
 * With a null database, Load and RewriteTxPage return false untouched, while DeleteRow only
 * removes the row from the grid.
 */
#include "TxPageStore.h"

#include "ConfigDatabase.h"
#include "ConfigStore.h"
#include "Prompter.h"
#include "TxGridModel.h"

TxPageStore::TxPageStore(ConfigDatabase* db, Prompter& prompter, TxGridModel& grid, int32_t pageId,
                         int dataColumns, QObject* parent)
    : QObject(parent), db_(db), prompter_(prompter), grid_(grid), pageId_(pageId), dataColumns_(dataColumns) {
    // Every posted row of this grid rewrites this grid's page, whichever tab is active.
    connect(&grid_, &TxGridModel::RowPosted, this, [this](int) { RewriteTxPage(); });
}

bool TxPageStore::Load() {
    if (!db_) return false;
    try {
        ConfigQuery q(*db_);
        grid_.LoadRows(LoadTxRecords(q, pageId_));
        return true;
    } catch (const DatabaseError& e) {
        prompter_.ErrorReport(e.What, e.DatabaseText);
        return false;
    }
}

bool TxPageStore::RewriteTxPage() {
    if (!db_) return false;
    try {
        ConfigQuery q(*db_);
        // The free function of the same name does the work. Its returned IDs reach the grid only
        // when it returns without throwing, so a failed rewrite leaves the grid's IDs as they
        // were.
        const std::vector<int64_t> ids = ::RewriteTxPage(*db_, q, pageId_, grid_.AllRowTexts(), dataColumns_);
        grid_.SetRowIds(ids);
        return true;
    } catch (const DatabaseError& e) {
        prompter_.ErrorReport(e.What, e.DatabaseText);
        return false;
    }
}

bool TxPageStore::DeleteRow(int row) {
    if (row < 0 || row >= grid_.RowCount()) return false;
    // Column 0 holds the stored record's ID. An empty cell marks a row never stored, which leaves
    // the grid without any database call.
    const QString id = grid_.CellText(row, 0);
    if (!id.isEmpty() && db_) {
        try {
            ConfigQuery q(*db_);
            DeleteTxRecord(q, id.toLongLong());
        } catch (const DatabaseError& e) {
            prompter_.ErrorReport(e.What, e.DatabaseText);
            // The row stays in the grid when the database delete fails.
            return false;
        }
    }
    return grid_.removeRows(row, 1);
}
