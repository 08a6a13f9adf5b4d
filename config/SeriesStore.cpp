#include "SeriesStore.h"

#include "ConfigDatabase.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlrxseries {
const QString kDelete = QStringLiteral("DELETE FROM VLRxSeries WHERE ID=?");
}  // namespace vlrxseries

}  // namespace

void DeleteRxSeries(ConfigQuery& q, int64_t seriesId) {
    Purposed(QStringLiteral("删除曲线失败"), [&] { q.ExecuteSql(vlrxseries::kDelete, {qint64(seriesId)}); });
}
