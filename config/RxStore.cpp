#include "RxStore.h"

#include "ConfigDatabase.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlrxpage {
const QString kDelete = QStringLiteral("DELETE FROM VLRxPage WHERE ID=?");
}  // namespace vlrxpage

namespace vlrxchart {
const QString kDelete = QStringLiteral("DELETE FROM VLRxChart WHERE ID=?");
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxChart WHERE PageID=?");
}  // namespace vlrxchart

// The cascades take the series of a page or a chart along.
namespace vlrxseries {
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxSeries WHERE PageID=?");
const QString kDeleteChart = QStringLiteral("DELETE FROM VLRxSeries WHERE ChartID=?");
}  // namespace vlrxseries

}  // namespace

void DeleteRxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId) {
    Purposed(QStringLiteral("删除接收页失败"), [&] {
        ConfigTransaction transaction(db);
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
        q.ExecuteSql(vlrxseries::kDeleteChart, {chartId});
        transaction.Commit();
    });
}
