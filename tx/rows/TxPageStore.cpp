#include "TxPageStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TxGridModel.h"

namespace {
const QString kNotLoaded = QStringLiteral("发送页未能从数据库读出，修改不会保存");
const QString kNotReadBack =
    QStringLiteral("发送页也未能重新读出：表格中的修改尚未保存，下次修改时将再次保存整页");
const QString kKeptInGrid = QStringLiteral("表格中的修改仍在，尚未保存：下次修改时将再次保存整页");

QString Reason(const DatabaseError& e) {
    return e.DatabaseText.isEmpty() ? e.What : e.DatabaseText;
}
}  // namespace

TxPageStore::TxPageStore(ConfigDatabase* db, Prompter& prompter, TxGridModel& grid, int32_t pageId,
                         int dataColumns, QObject* parent)
    : QObject(parent),
      db_(db),
      prompter_(prompter),
      grid_(grid),
      pageId_(pageId),
      dataColumns_(dataColumns) {}

void TxPageStore::SetPage(int32_t pageId, int dataColumns) {
    pageId_ = pageId;
    dataColumns_ = dataColumns;
}

bool TxPageStore::ReadRows(QString* what, QString* failure) {
    try {
        ConfigQuery q(*db_);
        grid_.LoadRows(LoadTxRecords(q, pageId_));
        return true;
    } catch (const DatabaseError& e) {
        if (what) *what = e.What;
        if (failure) *failure = Reason(e);
        return false;
    }
}

bool TxPageStore::Load() {
    if (!db_) return false;
    QString what;
    QString failure;
    if (!ReadRows(&what, &failure)) {
        loadFailure_ = failure;
        prompter_.ErrorReport(what, failure);
        return false;
    }
    loaded_ = true;
    unsaved_ = false;
    return true;
}

bool TxPageStore::RewriteTxPage() {
    if (!db_) return false;
    if (!loaded_) {
        prompter_.ErrorReport(kNotLoaded, loadFailure_);
        return false;
    }
    try {
        ConfigQuery q(*db_);
        const std::vector<int64_t> ids = ::RewriteTxPage(*db_, q, pageId_, grid_.AllRowTexts(), dataColumns_);
        grid_.SetRowIds(ids);
        unsaved_ = false;
        return true;
    } catch (const DatabaseError& e) {
        // Another program holds the file: the user's edit stays in the grid, and the next post,
        // which stores the whole page, stores it too.
        if (e.Locked) {
            unsaved_ = true;
            prompter_.ErrorReport(e.What + QLatin1Char('\n') + kKeptInGrid, e.DatabaseText);
            return false;
        }
        // The rewrite was one transaction, so the stored rows are as they were: the grid shows
        // them again before the report says the change was not stored. The send engine keeps
        // its position inside the reloaded grid.
        QString failure;
        if (ReadRows(nullptr, &failure)) {
            unsaved_ = false;
            prompter_.ErrorReport(e.What, e.DatabaseText);
        } else {
            unsaved_ = true;
            prompter_.ErrorReport(e.What + QLatin1Char('\n') + kNotReadBack,
                                  e.DatabaseText + QLatin1Char('\n') + failure);
        }
        return false;
    }
}

bool TxPageStore::BeforeDelete(int row) {
    if (row < 0 || row >= grid_.RowCount()) return false;
    const QString id = grid_.CellText(row, 0);
    if (id.isEmpty() || !db_) return true;
    return ReportFailure(prompter_, QStringLiteral("删除数据失败"), [&] {
        ConfigQuery q(*db_);
        DeleteTxRecord(q, id.toLongLong());
    });
}

bool TxPageStore::DeleteRow(int row) {
    return BeforeDelete(row) && grid_.removeRows(row, 1);
}
