/*
 * Named operations on the receive pages (VLRxPage) and their charts (VLRxChart), with cascading
 * deletes that take along the series in VLRxSeries. Each public function wraps its work in
 * store::Purposed, so a DatabaseError comes out with a purpose prefix. The two deletes run their
 * statements in one ConfigTransaction; inserts and updates are single statements, and an insert
 * returns the new row's ID through LastInsertId. Reads walk a result opened with OpenSql and close
 * it before returning.
 */
#include "RxStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigTransaction.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlrxpage {
// Pages come back in ID order, which is the order they were added.
const QString kSelectAll = QStringLiteral("SELECT * FROM VLRxPage ORDER BY ID");
const QString kDelete = QStringLiteral("DELETE FROM VLRxPage WHERE ID=?");
const QString kInsert = QStringLiteral(
    "INSERT INTO VLRxPage(ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) VALUES(?, ?, ?, ?)");
const QString kUpdate = QStringLiteral(
    "UPDATE VLRxPage SET ChartWidthDivNum=?, ChartHeightDivNum=?, PageName=?, ChartNum=? WHERE ID=?");
}  // namespace vlrxpage

namespace vlrxchart {
// The charts of one page, in ID order.
const QString kSelectPage = QStringLiteral("SELECT *FROM VLRxChart WHERE PageID=? ORDER BY ID");
const QString kDelete = QStringLiteral("DELETE FROM VLRxChart WHERE ID=?");
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxChart WHERE PageID=?");
// A new chart starts with SeriesNum 0; the brackets quote Left, Top, Width and Height as
// identifiers, and the eight placeholders take the values in the column order written here.
const QString kInsert = QStringLiteral(
    "INSERT INTO VLRxChart(PageID, ChartType, BottomAxisName, LeftAxisName, SeriesNum, [Left], [Top], "
    "[Width], "
    "[Height]) VALUES(?, ?, ?, ?, 0, ?, ?, ?, ?)");
// PageID and SeriesNum are not touched, so a chart stays on its page and keeps its series count.
const QString kUpdate = QStringLiteral(
    "UPDATE VLRxChart SET ChartType=?, BottomAxisName=?, LeftAxisName=?, [Left]=?, [Top]=?, [Width]=?, "
    "[Height]=? "
    "WHERE ID=?");
}  // namespace vlrxchart

// The cascades take the series of a page or a chart along.
namespace vlrxseries {
// Removes every series of a page across all its charts.
const QString kDeletePage = QStringLiteral("DELETE FROM VLRxSeries WHERE PageID=?");
// Removes only the series of one chart.
const QString kDeleteChart = QStringLiteral("DELETE FROM VLRxSeries WHERE ChartID=?");
}  // namespace vlrxseries

}  // namespace

void DeleteRxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId) {
    Purposed(QStringLiteral("删除接收页失败"), [&] {
        ConfigTransaction transaction(db);
        // The page, its charts, then all series of the page; a failure at any step rolls back all
        // three.
        q.ExecuteSql(vlrxpage::kDelete, {pageId});
        q.ExecuteSql(vlrxchart::kDeletePage, {pageId});
        q.ExecuteSql(vlrxseries::kDeletePage, {pageId});
        transaction.Commit();
    });
}

void DeleteRxChart(ConfigDatabase& db, ConfigQuery& q, int32_t chartId) {
    Purposed(QStringLiteral("删除图表失败"), [&] {
        ConfigTransaction transaction(db);
        // The chart and then its series, committed together.
        q.ExecuteSql(vlrxchart::kDelete, {chartId});
        q.ExecuteSql(vlrxseries::kDeleteChart, {chartId});
        transaction.Commit();
    });
}

std::vector<StoredRxPage> LoadRxPages(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取接收页失败"), [&] {
        std::vector<StoredRxPage> pages;
        q.OpenSql(vlrxpage::kSelectAll);
        for (; !q.Eof(); q.Next()) {
            StoredRxPage page;
            // Only ID is converted to an integer; the other columns are kept as text, so counts
            // such as ChartNum come back as strings.
            page.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
            page.PageName = q.FieldText(QStringLiteral("PageName"));
            page.ChartWidthDivNum = q.FieldText(QStringLiteral("ChartWidthDivNum"));
            page.ChartHeightDivNum = q.FieldText(QStringLiteral("ChartHeightDivNum"));
            page.ChartNum = q.FieldText(QStringLiteral("ChartNum"));
            pages.push_back(std::move(page));
        }
        q.CloseSql();
        return pages;
    });
}

std::vector<StoredRxChart> LoadRxCharts(ConfigQuery& q, int64_t pageId) {
    return Purposed(QStringLiteral("读取图表失败"), [&] {
        std::vector<StoredRxChart> charts;
        q.OpenSql(vlrxchart::kSelectPage, {qint64(pageId)});
        for (; !q.Eof(); q.Next()) {
            StoredRxChart chart;
            chart.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
            chart.ChartType = q.FieldText(QStringLiteral("ChartType"));
            chart.LeftAxisName = q.FieldText(QStringLiteral("LeftAxisName"));
            chart.BottomAxisName = q.FieldText(QStringLiteral("BottomAxisName"));
            // Fields are read by the bare column names; the brackets are needed only inside
            // statement text.
            chart.Top = q.FieldText(QStringLiteral("Top"));
            chart.Left = q.FieldText(QStringLiteral("Left"));
            chart.Width = q.FieldText(QStringLiteral("Width"));
            chart.Height = q.FieldText(QStringLiteral("Height"));
            charts.push_back(std::move(chart));
        }
        q.CloseSql();
        return charts;
    });
}

int64_t InsertRxPage(ConfigQuery& q, const RxPageRow& r) {
    return Purposed(QStringLiteral("添加接收页失败"), [&] {
        // ChartNum is bound as qint64, while the other fields are bound as RxPageRow holds them.
        q.ExecuteSql(vlrxpage::kInsert,
                     {r.ChartWidthDivNum, r.ChartHeightDivNum, r.PageName, qint64(r.ChartNum)});
        // The ID of the page just inserted, which the caller uses as PageID for its charts.
        return q.LastInsertId();
    });
}

void UpdateRxPage(ConfigQuery& q, int64_t pageId, const RxPageRow& r) {
    Purposed(QStringLiteral("保存接收页失败"), [&] {
        // pageId comes last to fill the WHERE ID=? placeholder.
        q.ExecuteSql(vlrxpage::kUpdate, {r.ChartWidthDivNum, r.ChartHeightDivNum, r.PageName,
                                         qint64(r.ChartNum), qint64(pageId)});
    });
}

int64_t InsertRxChart(ConfigQuery& q, int64_t pageId, const RxChartRow& r) {
    return Purposed(QStringLiteral("添加图表失败"), [&] {
        // Left comes before Top here to match the column order of kInsert.
        q.ExecuteSql(vlrxchart::kInsert, {qint64(pageId), r.ChartType, r.BottomAxisName, r.LeftAxisName,
                                          r.Left, r.Top, r.Width, r.Height});
        return q.LastInsertId();
    });
}

void UpdateRxChart(ConfigQuery& q, int64_t chartId, const RxChartRow& r) {
    Purposed(QStringLiteral("保存图表失败"), [&] {
        // chartId comes last to fill the WHERE ID=? placeholder; the other values follow kUpdate's
        // SET order.
        q.ExecuteSql(vlrxchart::kUpdate, {r.ChartType, r.BottomAxisName, r.LeftAxisName, r.Left, r.Top,
                                          r.Width, r.Height, qint64(chartId)});
    });
}
