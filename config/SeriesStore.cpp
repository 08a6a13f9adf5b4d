#include "SeriesStore.h"

#include "ConfigDatabase.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlrxseries {
const QString kSelectChart = QStringLiteral("SELECT * FROM VLRxSeries WHERE ChartID=? ORDER BY ID");
const QString kDelete = QStringLiteral("DELETE FROM VLRxSeries WHERE ID=?");
}  // namespace vlrxseries

}  // namespace

void DeleteRxSeries(ConfigQuery& q, int64_t seriesId) {
    Purposed(QStringLiteral("删除曲线失败"), [&] { q.ExecuteSql(vlrxseries::kDelete, {qint64(seriesId)}); });
}

std::vector<StoredRxSeries> LoadRxSeries(ConfigQuery& q, int64_t chartId) {
    return Purposed(QStringLiteral("读取曲线失败"), [&] {
        std::vector<StoredRxSeries> series;
        q.OpenSql(vlrxseries::kSelectChart, {qint64(chartId)});
        for (; !q.Eof(); q.Next()) {
            StoredRxSeries s;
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
