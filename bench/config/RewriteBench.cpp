// The rewrite of one transmit page after an edit: delete the page's rows and insert every grid
// row again, in one transaction, on a real file. The second case sets synchronous=NORMAL to show
// what the flush at each commit costs.

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"

namespace {

std::vector<TxRecordTexts> GridRows(int count) {
    std::vector<TxRecordTexts> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TxRecordTexts& row = rows[size_t(i)];
        row.Checked = (i % 3) ? QStringLiteral("1") : QStringLiteral("0");
        row.MsgID = QString::number(0x18FF0000 + i, 16).toUpper();
        row.DataLen = QStringLiteral("8");
        for (size_t k = 0; k < row.Data.size(); ++k)
            row.Data[k] = QString::number((i + int(k)) & 0xFF, 16);
        row.Format = QStringLiteral("扩展帧");
        row.Type = QStringLiteral("数据帧");
        row.Remark = QStringLiteral("行 %1 的备注").arg(i);
        row.TxInterval = QString::number(i % 100);
    }
    return rows;
}

void RewriteTxPage1000(benchmark::State& state) {
    QTemporaryDir dir;
    QString error;
    auto db = ConfigDatabase::OpenConfigDatabase(dir.filePath(QStringLiteral("data.mdb")), &error);
    if (!db) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    ConfigQuery q(*db);
    if (state.range(1) == 1) q.ExecuteSql(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Other pages around it, as in a real workspace.
    const auto rows = GridRows(int(state.range(0)));
    for (int page = 1; page <= 4; ++page)
        RewriteTxPage(*db, q, page, rows, 4);
    for (auto _ : state) {
        const auto ids = RewriteTxPage(*db, q, kBasicTxPageId, rows);
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(state.range(1) == 1 ? "synchronous=NORMAL (comparison)"
                                       : "as built: rollback journal, synchronous=FULL");
}
BENCHMARK(RewriteTxPage1000)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the SQLite driver is a plugin
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
