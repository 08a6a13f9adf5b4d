/*
 * Reads, adds, changes and deletes the rows of VLRxSeries, the series of the receive charts, and
 * writes a chart's series count into VLRxChart. Each operation is one statement, or one query read
 * to its end, run through Purposed, so a DatabaseError leaves with the operation's purpose in
 * front. None of these operations opens a transaction itself. Inserts and updates come in a Y-T
 * and an X-Y form: the Y-T insert fills the X columns with fixed values, and the Y-T update leaves
 * the X columns untouched.
 */
#include "SeriesStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlrxseries {
// The chart's series come back sorted by ID, and LoadRxSeries keeps that order in its result.
const QString kSelectChart = QStringLiteral("SELECT * FROM VLRxSeries WHERE ChartID=? ORDER BY ID");
const QString kDelete = QStringLiteral("DELETE FROM VLRxSeries WHERE ID=?");
// This column list puts K, B and Color before XFormat and YFormat, unlike kInsertXY. The values
// bound to each insert must follow that statement's own column order, not the order of the
// struct's fields.
const QString kInsertYT = QStringLiteral(
    "INSERT INTO VLRxSeries(ChartID, PageID, SeriesName, XID, XItem, XDataType, YID, YItem, YDataType, K, B, "
    "Color, XFormat, YFormat) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertXY = QStringLiteral(
    "INSERT INTO VLRxSeries(ChartID, PageID, SeriesName, XID, XItem, XDataType, XFormat, YID, YItem, "
    "YDataType, "
    "YFormat, K, B, Color) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// No X column is named here, so updating a Y-T series keeps whatever X values its insert stored.
const QString kUpdateYT = QStringLiteral(
    "UPDATE VLRxSeries SET SeriesName=?, YID=?, YItem=?, YDataType=?, YFormat=?, K=?, B=?, Color=? WHERE "
    "ID=?");
const QString kUpdateXY = QStringLiteral(
    "UPDATE VLRxSeries SET SeriesName=?, XID=?, XItem=?, XDataType=?, XFormat=?, YID=?, YItem=?, "
    "YDataType=?, "
    "YFormat=?, K=?, B=?, Color=? WHERE ID=?");
}  // namespace vlrxseries

namespace vlrxchart {
const QString kUpdateSeriesNum = QStringLiteral("UPDATE VLRxChart SET SeriesNum=? WHERE ID=?");
}  // namespace vlrxchart

}  // namespace

// Only the series row is removed. VLRxChart.SeriesNum is not changed here, so the count is written
// separately through UpdateRxChartSeriesNum.
void DeleteRxSeries(ConfigQuery& q, int64_t seriesId) {
    Purposed(QStringLiteral("删除曲线失败"), [&] { q.ExecuteSql(vlrxseries::kDelete, {qint64(seriesId)}); });
}

std::vector<StoredRxSeries> LoadRxSeries(ConfigQuery& q, int64_t chartId) {
    return Purposed(QStringLiteral("读取曲线失败"), [&] {
        std::vector<StoredRxSeries> series;
        q.OpenSql(vlrxseries::kSelectChart, {qint64(chartId)});
        for (; !q.Eof(); q.Next()) {
            StoredRxSeries s;
            // The ID is read as a number and every other column as its text, so a hand-edited
            // value reaches the caller unchanged for it to judge.
            s.ID = q.FieldValue(QStringLiteral("ID")).toLongLong();
            s.SeriesName = q.FieldText(QStringLiteral("SeriesName"));
            s.XID = q.FieldText(QStringLiteral("XID"));
            s.XItem = q.FieldText(QStringLiteral("XItem"));
            s.XDataType = q.FieldText(QStringLiteral("XDataType"));
            s.XFormat = q.FieldText(QStringLiteral("XFormat"));
            s.YID = q.FieldText(QStringLiteral("YID"));
            s.YItem = q.FieldText(QStringLiteral("YItem"));
            s.YDataType = q.FieldText(QStringLiteral("YDataType"));
            s.YFormat = q.FieldText(QStringLiteral("YFormat"));
            s.K = q.FieldText(QStringLiteral("K"));
            s.B = q.FieldText(QStringLiteral("B"));
            s.Color = q.FieldText(QStringLiteral("Color"));
            series.push_back(std::move(s));
        }
        q.CloseSql();
        return series;
    });
}

void UpdateRxChartSeriesNum(ConfigQuery& q, int64_t chartId, int64_t seriesNum) {
    Purposed(QStringLiteral("保存曲线数失败"), [&] {
        // The count is bound as its decimal text, so 3 is stored as "3", while the chart ID is
        // bound as an integer.
        q.ExecuteSql(vlrxchart::kUpdateSeriesNum, {QString::number(seriesNum), qint64(chartId)});
    });
}

int64_t InsertRxSeriesYT(ConfigQuery& q, int64_t chartId, int64_t pageId, const RxSeriesRow& r) {
    return Purposed(QStringLiteral("添加曲线失败"), [&] {
        // The X side is fixed at XID "00000000", XItem "0" and XDataType "u8", with "标准帧" in the
        // XFormat slot as the thirteenth value and r.YFormat last. The row's own X fields are
        // ignored.
        q.ExecuteSql(vlrxseries::kInsertYT,
                     {qint64(chartId), qint64(pageId), r.SeriesName, QStringLiteral("00000000"),
                      QStringLiteral("0"), QStringLiteral("u8"), r.YID, r.YItem, r.YDataType, r.K, r.B,
                      r.Color, QStringLiteral("标准帧"), r.YFormat});
        // LastInsertId is read right after the insert on the same query, so it gives the new
        // series's ID.
        return q.LastInsertId();
    });
}

int64_t InsertRxSeriesXY(ConfigQuery& q, int64_t chartId, int64_t pageId, const RxSeriesRow& r) {
    return Purposed(QStringLiteral("添加曲线失败"), [&] {
        // The values follow kInsertXY's column order: every X field, then every Y field, then K, B
        // and Color.
        q.ExecuteSql(vlrxseries::kInsertXY,
                     {qint64(chartId), qint64(pageId), r.SeriesName, r.XID, r.XItem, r.XDataType, r.XFormat,
                      r.YID, r.YItem, r.YDataType, r.YFormat, r.K, r.B, r.Color});
        return q.LastInsertId();
    });
}

void UpdateRxSeriesYT(ConfigQuery& q, int64_t seriesId, const RxSeriesRow& r) {
    Purposed(QStringLiteral("保存曲线失败"), [&] {
        // The series ID goes last, to match the WHERE ID=? at the end of the statement.
        q.ExecuteSql(vlrxseries::kUpdateYT, {r.SeriesName, r.YID, r.YItem, r.YDataType, r.YFormat, r.K, r.B,
                                             r.Color, qint64(seriesId)});
    });
}

void UpdateRxSeriesXY(ConfigQuery& q, int64_t seriesId, const RxSeriesRow& r) {
    Purposed(QStringLiteral("保存曲线失败"), [&] {
        q.ExecuteSql(vlrxseries::kUpdateXY,
                     {r.SeriesName, r.XID, r.XItem, r.XDataType, r.XFormat, r.YID, r.YItem, r.YDataType,
                      r.YFormat, r.K, r.B, r.Color, qint64(seriesId)});
    });
}
